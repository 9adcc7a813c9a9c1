#pragma once
// The vocabulary the game-server client and its users share: the server's
// error codes with their names, the platform ids, the authentication types
// with their names and metric system ids, the name tables of the error codes
// and of the public connection states, the location record and the store's
// inventory item records.
#include "Process/PlatformLib/DataBuffer.h"
#include "Process/PlatformLib/Properties.h"
#include "base/embeddedstring.h"
#include "base/purestring.h"
#include "base/qvstring.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// The error codes of the game server: name and value, in the order of the
// name table. One byte on the wire; 0 is success.
#define PLATFORMLIB_GS_ERROR_CODES(X)                                                                                 \
    X(OK, 0)                                                                                                           \
    X(VersionMismatch, 1)                                                                                              \
    X(NotConnected, 2)                                                                                                 \
    X(NotSignedIn, 3)                                                                                                  \
    X(InvalidPacket, 4)                                                                                                \
    X(TypeMismatch, 5)                                                                                                 \
    X(SQLError, 6)                                                                                                     \
    X(UnknownOperation, 7)                                                                                             \
    X(InvalidTransactionID, 8)                                                                                         \
    X(InvalidTransactionNonce, 9)                                                                                      \
    X(InvalidParameter, 10)                                                                                            \
    X(Overflow, 11)                                                                                                    \
    X(Deprecated, 12)                                                                                                  \
    X(Timeout, 13)                                                                                                     \
    X(Token_AlreadyUsed, 14)                                                                                           \
    X(NoChange, 15)                                                                                                    \
    X(IOError, 16)                                                                                                     \
    X(InvalidUserID, 17)                                                                                               \
    X(HashMismatch, 18)                                                                                                \
    X(JSONSyntaxError, 19)                                                                                             \
    X(NotFound, 20)                                                                                                    \
    X(ChildRequestFailed, 21)                                                                                          \
    X(ParentRequestFailed, 22)                                                                                         \
    X(MoreData, 23)                                                                                                    \
    X(UnknownScript, 24)                                                                                               \
    X(ScriptFailed, 25)                                                                                                \
    X(Stream, 26)                                                                                                      \
    X(Busy, 27)                                                                                                        \
    X(HTTP_Error, 28)                                                                                                  \
    X(Canceled, 29)                                                                                                    \
    X(LimitReached, 30)                                                                                                \
    X(NoInternetConnection, 31)                                                                                        \
    X(ExtendedError, 32)                                                                                               \
    X(ServerOverload, 33)                                                                                              \
    X(EndSession, 34)                                                                                                  \
    X(Expired, 35)                                                                                                     \
    X(AlreadyExists, 36)                                                                                               \
    X(UM_AlreadyRegistered, 64)                                                                                        \
    X(UM_NameTaken, 65)                                                                                                \
    X(UM_NotRegistered, 66)                                                                                            \
    X(UM_AuthenticationFailed, 67)                                                                                     \
    X(UM_PlatformMismatch, 68)                                                                                         \
    X(UM_TooManyConnections, 69)                                                                                       \
    X(UM_Disabled, 70)                                                                                                 \
    X(SB_InvalidID, 96)                                                                                                \
    X(SB_Closed, 97)                                                                                                   \
    X(EM_EMailMismatch, 112)                                                                                           \
    X(EM_CodeMismatch, 113)                                                                                            \
    X(EM_UserMismatch, 114)                                                                                            \
    X(EM_AlreadyActivated, 115)                                                                                        \
    X(Store_UnknownCurrency, 176)                                                                                      \
    X(Store_InsufficientCurrency, 177)                                                                                 \
    X(Store_UnknownSKU, 178)                                                                                           \
    X(Store_AlreadyOwned, 179)                                                                                         \
    X(Unknown, 255)

#define PLATFORMLIB_GS_ERROR_ENUMERATOR(name, value) eGameServerErrorCode_##name = value,
enum eGameServerErrorCode : Qv::u8 { PLATFORMLIB_GS_ERROR_CODES(PLATFORMLIB_GS_ERROR_ENUMERATOR) };
#undef PLATFORMLIB_GS_ERROR_ENUMERATOR

// The public state of the game-server connection.
enum eGameServerConnectionState : Qv::u8 {
    eGameServerConnectionState_Disconnected = 0,
    eGameServerConnectionState_Connecting = 1,
    eGameServerConnectionState_Connected = 2,
    eGameServerConnectionState_SigningIn = 3,
    eGameServerConnectionState_SignedIn = 4,
};

// The name tables of the error codes and of the connection states, built on
// first use (once, also when two threads ask together) and kept for the run.
class EnumErrorCode : public Enum<eGameServerErrorCode> {
public:
    class EnumErrorCodeDescriptor : public EnumDescriptor {
    public:
        EnumErrorCodeDescriptor();
    };

    using Enum<eGameServerErrorCode>::Enum;
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "ErrorCode"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

class EnumConnectionState : public Enum<eGameServerConnectionState> {
public:
    class EnumConnectionStateDescriptor : public EnumDescriptor {
    public:
        EnumConnectionStateDescriptor();
    };

    using Enum<eGameServerConnectionState>::Enum;
    static const EnumDescriptor& GetDescriptorStatic();
    static const char* GetTypeName() { return "ConnectionState"; }
    const EnumDescriptor& GetDescriptor() const override { return GetDescriptorStatic(); }
};

// The error code's name; the empty text for a value without one.
Qv::PureString GetGSErrorName(int code);

enum eGSPlatform : Qv::u8 {
    eGSPlatform_Windows = 0,
    eGSPlatform_Xbox = 1,
    eGSPlatform_Steam = 2,
    eGSPlatform_Linux = 3,
    eGSPlatform_Android = 4,
    eGSPlatform_iOS = 5,
    eGSPlatform_Amazon = 6,
    eGSPlatform_OSX = 7,
    eGSPlatform_AppleTV = 8,
    eGSPlatform_PS4 = 9,
    eGSPlatform_Oculus = 10,
    eGSPlatform_Switch = 11,
    eGSPlatform_Count = 12,
};
extern const Qv::PureStaticString PlatformNames[eGSPlatform_Count];

// The platform this client gives the game server: the platform-id setting
// (5, "iOS", unless the application sets another).
eGSPlatform GetGSPlatform();
// The platform's name; the empty text for values from 12 up.
Qv::PureString GetPlatformName(int platform);

// Which system a game-server account belongs to.
enum eGameServerAuthenticationType : Qv::u8 {
    eGameServerAuthenticationType_Google = 0,
    eGameServerAuthenticationType_GameCenter = 1,
    eGameServerAuthenticationType_Facebook = 2,
    eGameServerAuthenticationType_Xbox = 3,
    eGameServerAuthenticationType_Steam = 4,
    eGameServerAuthenticationType_Swarm = 5,
    eGameServerAuthenticationType_Debug = 6,
    eGameServerAuthenticationType_Qan = 7,
    eGameServerAuthenticationType_Amazon = 8,
    eGameServerAuthenticationType_DeviceID = 9,
    eGameServerAuthenticationType_GooglePlayGames = 10,
    eGameServerAuthenticationType_FacebookPerPlatf = 11,
    eGameServerAuthenticationType_Free = 12,
    eGameServerAuthenticationType_PS4 = 13,
    eGameServerAuthenticationType_Oculus = 14,
    eGameServerAuthenticationType_ZoruzozCab = 15,
    eGameServerAuthenticationType_Random = 16,
    eGameServerAuthenticationType_Count = 17,
};

// The telemetry's account system ids: entries exist for 0 to 18; 19 is
// "none".
enum eMetricSystemID : Qv::u8 {
    eMetricSystemID_Count = 19,
    eMetricSystemID_None = 19,
};

extern const Qv::PureStaticString AuthTypeNames[eGameServerAuthenticationType_Count];
extern const eMetricSystemID MetricSYSIDs[eGameServerAuthenticationType_Count];

// The type's name; the empty text for values from 17 up.
Qv::PureString GetAuthTypeName(int type);
// The type's metric system id; 19 ("none") for values from 17 up.
eMetricSystemID MetricSYSIDFromAuthType(int type);

// The player's location as the server sees it: a country code of at most 4
// bytes and a region of at most 64; longer texts are cut.
class GeoLocation {
public:
    GeoLocation() = default;
    GeoLocation(const Qv::PureString& country, const Qv::PureString& region);

    // Both texts become "-"; then, while bytes remain, the country and the
    // region, each with a one-byte length.
    void Read(ReadBuffer& reader);

    Qv::PureString GetCountry() const { return m_Country.view(); }
    Qv::PureString GetRegion() const { return m_Region.view(); }

private:
    Qv::EmbeddedString<4> m_Country;
    Qv::EmbeddedString<64> m_Region;
};

// The server's overflow outcome of an inventory change; its values are the
// server's, the client only keeps and passes them.
enum eUserProfileOverflowResult : Qv::u8 {
    eUserProfileOverflowResult_None = 0,
};

// One inventory item whose name is a view into bytes someone else keeps
// (the reply it was read from).
class GameServerInventoryItemStatic {
public:
    GameServerInventoryItemStatic() = default;
    GameServerInventoryItemStatic(const Qv::PureString& name, Qv::u64 amount, Qv::s32 firstInt, Qv::s32 secondInt,
                                  bool flag, eUserProfileOverflowResult overflowResult);
    virtual ~GameServerInventoryItemStatic() = default;
    virtual Qv::PureString GetName() const { return m_Name; }

    // The name with a one-byte length, u64 amount, u32 first integer, u32
    // second integer, u8 flag, u8 overflow result.
    void Write(WriteBuffer& writer) const;
    // The fields in the order of Write; the name then views the reader's
    // bytes. Without a name, or with fewer than the 18 bytes of the other
    // fields after it, the record becomes the default item.
    void Read(ReadBuffer& reader);

    Qv::u64 GetAmount() const { return m_Amount; }
    Qv::s32 GetFirstInt() const { return m_FirstInt; }
    Qv::s32 GetSecondInt() const { return m_SecondInt; }
    bool GetFlag() const { return m_Flag; }
    eUserProfileOverflowResult GetOverflowResult() const { return m_OverflowResult; }

    // The bytes after the name that the other fields take.
    static constexpr int FieldBytes = 8 + 4 + 4 + 1 + 1;

protected:
    // Empty name, amount 0, both integers 0, flag set, overflow result 0.
    void SetDefault();

    Qv::PureString m_Name;
    Qv::u64 m_Amount = 0;
    Qv::s32 m_FirstInt = 0;
    Qv::s32 m_SecondInt = 0;
    bool m_Flag = true;
    eUserProfileOverflowResult m_OverflowResult = eUserProfileOverflowResult_None;
};

// An inventory item that keeps its own copy of the name.
class GameServerInventoryItem : public GameServerInventoryItemStatic {
public:
    GameServerInventoryItem() = default;
    GameServerInventoryItem(const Qv::PureString& name, Qv::u64 amount, Qv::s32 firstInt, Qv::s32 secondInt, bool flag,
                            eUserProfileOverflowResult overflowResult);
    GameServerInventoryItem(const GameServerInventoryItem& other);
    GameServerInventoryItem& operator=(const GameServerInventoryItem& other);

    // Reads as the static record, then copies the name.
    void Read(ReadBuffer& reader);

private:
    void KeepName(const Qv::PureString& name);

    Qv::String m_OwnName;
};

} // namespace PlatformLib
