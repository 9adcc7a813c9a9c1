#!/usr/bin/env bash
# A purchase in the store to its end, as a person makes it with the keys, in
# a window on the X display the test runs under: the program signed in to our
# game server, the desktop phone store selling the sample products with
# receipts signed by a key made here. From the main menu to the store, the 50
# continue tokens' card, its purchase confirmation and Buy: the purchase
# ends by leaving the store for the main menu, the server holds the 50
# tokens, and the store holds the charge with its transaction finished.
# Then kill trials of the program itself: the same purchase on a fresh data
# folder (a new account on the same server), the program killed with SIGKILL
# at a random moment of the two seconds after Buy, and started again on that
# folder: it must end with exactly what the store charged (50 tokens and the
# transaction finished, or no charge and no tokens).
# Arguments: the program, the game server, the sample product file, a
# folder for the pictures of the confirmation and of the end (optional) and
# the number of kill trials (default 1). KILL_TRIALS_SEED seeds the moments.
set -u
program=$1
server=$2
products=$3
pictures=${4:-}
trials=${5:-1}
RANDOM=${KILL_TRIALS_SEED:-61}
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay

. "$(dirname "$0")/menuwalk.sh"

# The store's signing key (its owner's only) and the key receipts are
# checked with.
mkdir -p "$work/keys"
openssl genpkey -algorithm ed25519 -out "$work/keys/signing.pem" 2>/dev/null &&
    chmod 600 "$work/keys/signing.pem" &&
    openssl pkey -in "$work/keys/signing.pem" -pubout -out "$work/keys/public.pem" 2>/dev/null ||
    { echo "openssl could not make the store's keys"; exit 1; }
export ZORUZOZ_STORE_PRODUCTS=$products
export ZORUZOZ_STORE_SIGNING_KEY=$work/keys/signing.pem
export ZORUZOZ_STORE_PUBLIC_KEY=$work/keys/public.pem
# A picture of the screen, kept when a folder was named.
picture() {
    [ -n "$pictures" ] || return 0
    mkdir -p "$pictures" && import -window root "$pictures/$1.png" 2>/dev/null ||
        fail "no picture of the screen ($1)"
}

# From the program's start to the press of Buy on the tokens' confirmation.
buyTokens() {
    startProgram
    awaitMainMenu
    waitFor "game server connection: SignedIn" 120 || stop "the program did not sign in"
    openConfirmation BuyInTokens "continue tokens"
    reach PopupScreens Buy 3 Left || stop "the confirmation's focus is not on Buy"
    picture store_purchase_confirmation
    setMark
    xkeys Return
}
# The tokens of the newest account (the one the program's folder made).
newestTokens() {
    sqlite3 "$work/server/accounts.db" "SELECT COALESCE((SELECT value FROM profile_values WHERE key = \
        CAST('BOOSTER_buyin' AS BLOB) AND user_id = (SELECT MAX(user_id) FROM accounts)), 0)" 2>&1
}
storeState() { echo "$XDG_DATA_HOME/zoruzoz/Documents/phone_store_state.txt"; }
charges() { grep -c '^C .* com\.zoruzoz\.sample\.buyin50 ' "$(storeState)" 2>/dev/null; }

startGameServer "$server"
buyTokens
waitFor "info screens: PopupScreens closes ConfirmStoreScreen" 60 || stop "Buy did not close the confirmation"
# The purchase's end as the player sees it: the store is left for the
# screen that opened it.
waitFor "info screens: Screens shows KORTableCollectionScreen" 120 || stop "the purchase did not end by leaving the store"
sleep 2
picture store_purchase_end
since | grep -E "^(warning|error)" | grep -iE "store|purchase|boost|credit" &&
    fail "the purchase logged a warning"

# The server holds the pack; the store the charge, its transaction finished.
tokens=$(newestTokens)
[ "$tokens" = 50 ] || fail "the server holds $tokens tokens, not 50"
[ "$(charges)" = 1 ] || fail "the store did not charge the pack once: $(cat "$(storeState)" 2>&1)"
grep -q '^T ' "$(storeState)" && fail "the pack's transaction was left unfinished: $(cat "$(storeState)")"
kill -TERM "$programPid" && wait "$programPid"
programPid=
[ "$failures" -eq 0 ] || exit 1
echo "the keys bought the 50 continue tokens in the store: back on the main menu, 50 tokens on the server, the charge finished"

charged=0
for trial in $(seq 1 "$trials"); do
    export XDG_DATA_HOME=$work/share$trial
    buyTokens
    sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
    kill -KILL "$programPid" 2>/dev/null || fail "kill trial $trial: the program ended before the kill"
    wait "$programPid" 2>/dev/null
    programPid=
    # The next start on the same folder finishes what was charged.
    startProgram
    waitFor "game server connection: SignedIn" 300 || stop "kill trial $trial: the next start did not sign in"
    for _ in $(seq 1 120); do
        grep -q '^T ' "$(storeState)" 2>/dev/null || break
        sleep 1
    done
    sleep 3
    paid=$(charges)
    tokens=$(newestTokens)
    grep -q '^T ' "$(storeState)" 2>/dev/null && fail "kill trial $trial: the transaction stayed unfinished"
    [ "$tokens" = $((50 * ${paid:-0})) ] || fail "kill trial $trial: $tokens tokens for ${paid:-0} charges"
    charged=$((charged + ${paid:-0}))
    kill -TERM "$programPid" && wait "$programPid"
    programPid=
done
[ "$failures" -eq 0 ] || exit 1
echo "kill trials of the program: $trials, $charged of them charged, each left exactly what was paid for"
