// The account database: its schema version and migrations, identities and
// accounts, two threads on their own connections, and damaged files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>
#include <thread>

#include "accountstore.h"
#include "server.h"
#include "support/testsupport.h"

using namespace GameServerTool;
using Outcome = AccountStore::Outcome;

// Walks one store through registering, finding and disabling, then reopens its file to see that
// the identities were kept.
TEST(GameServerAccounts, IdentitiesAccountsAndTheDisabledFlag)
{
    zztest::TempDir temp;
    AccountStore store;
    std::string error;
    ASSERT_TRUE(store.open(temp.file("a.db"), error)) << error;
    EXPECT_EQ(store.schemaVersion(), AccountStore::currentSchemaVersion());

    uint64_t id = 0, same = 0, other = 0;
    EXPECT_EQ(store.registerIdentity(9, "42", "Guest42", id), Outcome::Done);
    // Registering a known identity again gives back its first id, and the new name is dropped: the
    // account read below is still Guest42.
    EXPECT_EQ(store.registerIdentity(9, "42", "Renamed", same), Outcome::Existing);
    EXPECT_EQ(same, id);
    // The same id text of another type, and ids that differ only in bytes a
    // text compare might fold, are other identities.
    EXPECT_EQ(store.registerIdentity(11, "42", "X", other), Outcome::Done);
    EXPECT_NE(other, id);
    uint64_t withNul = 0;
    // The explicit length 4 keeps the zero byte and the x; a store that stopped at the zero would
    // find "42" and answer Existing.
    EXPECT_EQ(store.registerIdentity(9, std::string("42\0x", 4), "Y", withNul), Outcome::Done);
    EXPECT_NE(withNul, id);
    uint64_t found = 0;
    EXPECT_EQ(store.findIdentity(9, "42", found), Outcome::Done);
    EXPECT_EQ(found, id);
    EXPECT_EQ(store.findIdentity(9, "43", found), Outcome::NotFound);

    AccountStore::Account account;
    ASSERT_EQ(store.findAccount(id, account), Outcome::Done);
    EXPECT_EQ(account.name, "Guest42");
    EXPECT_FALSE(account.disabled);
    EXPECT_EQ(store.setDisabled(id, true), Outcome::Done);
    ASSERT_EQ(store.findAccount(id, account), Outcome::Done);
    EXPECT_TRUE(account.disabled);
    EXPECT_EQ(store.setDisabled(id + 100, true), Outcome::NotFound);
    EXPECT_EQ(store.findAccount(0, account), Outcome::NotFound);
    // All 64 bits set lies beyond SQLite's signed integers, so this id must be a plain miss too.
    EXPECT_EQ(store.findAccount(~uint64_t(0), account), Outcome::NotFound);

    // Opening again keeps everything and migrates nothing.
    store.close();
    ASSERT_TRUE(store.open(temp.file("a.db"), error)) << error;
    EXPECT_EQ(store.findIdentity(11, "42", found), Outcome::Done);
    EXPECT_EQ(found, other);
}

// Two connections to one file register different identities at the same time; each call must
// succeed and no id may be given twice.
TEST(GameServerAccounts, TwoThreadsOnTheirOwnConnections)
{
    zztest::TempDir temp;
    const std::string path = temp.file("a.db");
    {
        // Opened once alone and closed at the end of the block, so the threads start on a file
        // that is already set up.
        AccountStore first;
        std::string error;
        ASSERT_TRUE(first.open(path, error)) << error;
    }
    // Each thread writes only its own element, and the totals are read after both joins, so no
    // lock is needed.
    std::vector<uint64_t> ids[2];
    int failures[2] = {0, 0};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t] = std::thread([&, t] {
            AccountStore store;
            std::string error;
            if (!store.open(path, error)) {
                // More than the 200 registrations could add, so a failed open stands out in the
                // sum.
                failures[t] = 1000;
                return;
            }
            for (int i = 0; i < 200; ++i) {
                uint64_t id = 0;
                // Thread 0 uses the texts 0 to 199 and thread 1 uses 1000 to 1199, so no call may
                // answer Existing.
                if (store.registerIdentity(9, std::to_string(t * 1000 + i), "G", id) != Outcome::Done)
                    ++failures[t];
                ids[t].push_back(id);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    std::set<uint64_t> all(ids[0].begin(), ids[0].end());
    all.insert(ids[1].begin(), ids[1].end());
    // The set folds equal ids, so one shared by both threads would leave fewer than 400.
    EXPECT_EQ(all.size(), 400u);
}

// A refused open must return false and put the file's path in the error, for a version from the
// future as for bytes that are no database.
TEST(GameServerAccounts, NewerOrDamagedDatabasesAreRefusedNamingTheFile)
{
    zztest::TempDir temp;
    const std::string newer = temp.file("newer.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
    // SQLite keeps user_version in the database file, so this alone makes a file with version 99
    // and no tables.
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    AccountStore store;
    std::string error;
    EXPECT_FALSE(store.open(newer, error));
    EXPECT_NE(error.find(newer), std::string::npos) << error;
    EXPECT_NE(error.find("99"), std::string::npos) << error;

    const std::string damaged = temp.file("damaged.db");
    // A SQLite file begins with a fixed header text, which a page of equal bytes lacks.
    ASSERT_TRUE(zztest::writeFile(damaged, std::string(4096, '\x5a')));
    error.clear();
    EXPECT_FALSE(store.open(damaged, error));
    EXPECT_NE(error.find(damaged), std::string::npos) << error;

    // The server refuses to start on a damaged database or secret, naming it.
    for (const char* name : {"accounts.db", "server.secret"}) {
        // A new folder for each name, so only one file is damaged at a time and the error must
        // name that one.
        zztest::TempDir folder;
        ASSERT_TRUE(zztest::writeFile(folder.file(name), std::string(100, '\x5a')));
        ServerSettings settings;
        settings.dataFolder = folder.path();
        settings.tlsPort = settings.plainPort = settings.aesPort = 0;
        settings.httpsPort = 0;
        GameServer server(settings, nullptr);
        std::string why;
        EXPECT_FALSE(server.start(why));
        EXPECT_NE(why.find(folder.file(name)), std::string::npos) << why;
    }
}
