/*
 * Supplies four row lists, each a macro that applies the macros passed to it to every row, so
 * nothing is generated until a list is expanded. TelemetryCatalogue.h expands them into
 * declarations, and TelemetryCatalogue.cpp into members, data rows and getters. Classes and
 * constants named in the rows are looked up at the point of expansion, which is why this header
 * needs no includes and can precede the enums it mentions. Each expansion defines its row macros
 * first and undefines them afterwards. Row order matters: it becomes the order in which the
 * objects are built.
 */
#pragma once
// The telemetry catalogue as tables: every telemetry state, server parameter
// and event type of the game, one row each. TelemetryCatalogue.h and .cpp
// expand these lists into the getters, the objects and the start-up that
// builds them, so a name, a wire id, a class or a default lives in one place.
//
// States, in the order the start-up builds them:
//   STATE(Class, Name, WireId, Default)   a top-level state
//   COLLECTION(Class, Name, WireId)       a collection of element states
// Every state is of the category "account" and starts at its zero value.
//
// Server parameters: PARAMETER(Kind, Name, WireId, Default), Kind one of
// Int, Float, Str, Bool (GameServer<Kind>Parameter). A Str default is a C
// text. Names are the server's keys and stay spelled exactly as the server
// knows them (BuyInMesssageKeyPostfix, RateUsTreshold, EggProgressComulative...,
// BT_BallTrackin..., and both AdProviderWeight_Charboost and _Chartboost).
//
// Event types: TYPE(Name, WireId, Group); the scope of a type is
// PlatformLib::GameServer<Name>Event.

#define ZZ_TELEMETRY_STATES(STATE, COLLECTION) \
    COLLECTION(GameServerStrCollectionState, SYSID3, 450) \
    STATE(GameServerIntState, HWInfo_PhysicalMemory, 433, 0) \
    COLLECTION(GameServerIntCollectionState, HWInfo_DiskSize, 432) \
    COLLECTION(GameServerStrCollectionState, HWInfo_DiskID, 438) \
    COLLECTION(GameServerIntCollectionState, HWInfo_ScreenDPI, 430) \
    COLLECTION(GameServerIntCollectionState, HWInfo_ScreenHeight, 429) \
    COLLECTION(GameServerIntCollectionState, HWInfo_ScreenWidth, 428) \
    COLLECTION(GameServerStrCollectionState, HWInfo_DisplayID, 437) \
    COLLECTION(GameServerIntCollectionState, HWInfo_GPURefreshRate, 426) \
    COLLECTION(GameServerStrCollectionState, HWInfo_GPUID, 436) \
    COLLECTION(GameServerIntCollectionState, HWInfo_CPUMaxClockSpeed, 424) \
    COLLECTION(GameServerIntCollectionState, HWInfo_CPULogicalCores, 423) \
    COLLECTION(GameServerIntCollectionState, HWInfo_CPUPhysicalCores, 422) \
    COLLECTION(GameServerStrCollectionState, HWInfo_CPUID, 435) \
    STATE(GameServerStrState, HWInfo_MotherboardUID, 434, Qv::PureString("")) \
    STATE(GameServerStrState, PushNotificationToken, 248, Qv::PureString("")) \
    STATE(GameServerIntState, SelectedCamera, 260, 0) \
    STATE(GameServerEnumState<ConnectionState>, ConnectionState, 249, ConnectionState_Default) \
    STATE(GameServerFloatState, Volume, 261, 0.0f) \
    STATE(GameServerFloatState, VolumeMusic, 262, 0.0f) \
    STATE(GameServerFloatState, VolumePhysic, 263, 0.0f) \
    COLLECTION(GameServerEnumCollectionState<TableState>, TableDownloadFinishedeState, 275) \
    STATE(GameServerIntState, DotMatrixSize, 264, 0) \
    STATE(GameServerIntState, GraphicsDetail, 265, 0) \
    STATE(GameServerFloatState, NudgeSensitivity, 266, 0.0f) \
    STATE(GameServerIntState, PopupScore, 270, 0) \
    STATE(GameServerIntState, MajorPopupScore, 271, 0) \
    STATE(GameServerBoolState, BallTrails, 272, false) \
    STATE(GameServerBoolState, ChallengeDisplay, 273, false) \
    COLLECTION(GameServerBoolCollectionState, TableDownloaded, 276) \
    STATE(GameServerIntState, numOfDownloadedTables, 277, 0) \
    COLLECTION(GameServerBoolCollectionState, TableOwned, 278) \
    STATE(GameServerIntState, numOfOwnedTables, 279, 0) \
    STATE(GameServerIntState, NoFriends, 280, 0) \
    STATE(GameServerStrState, Language, 250, Qv::PureString("")) \
    STATE(GameServerBoolState, PushNotificationEnabled, 251, false) \
    STATE(GameServerBoolState, PushNotificationFirstTimeInitialized, 281, false) \
    STATE(GameServerFloatState, PlayMark, 252, 0.0f) \
    STATE(GameServerIntState, PushNotificationDataVersion, 282, 0) \
    STATE(GameServerStrState, FB_json, 343, Qv::PureString("")) \
    STATE(GameServerStrState, InventorySKUs, 283, Qv::PureString("")) \
    STATE(GameServerIntState, NudgeType, 267, 0) \
    STATE(GameServerBoolState, Vibration, 268, false) \
    STATE(GameServerFloatState, VibrationStrength, 269, 0.0f) \
    STATE(GameServerBoolState, BuyInTokenEnabled, 361, false) \
    STATE(GameServerBoolState, NewUser, 364, false) \
    STATE(GameServerIntState, LarkAwardTreshold, 305, 0) \
    COLLECTION(GameServerIntCollectionState, AvailableAt, 306) \
    COLLECTION(GameServerIntCollectionState, TableEggState, 344)

// Kind is pasted into the class name, so Int selects GameServerIntParameter, and the default is
// converted to that class's ValueType. Rows are not sorted by id; a row inserted in the middle
// shifts the build order of all that follow. Names and ids must be unique across this list and the
// online configuration's together, because both expand into one struct and one id check: a new row
// here with id 1907 would clash with BannerEnabled there. Ids are compared as 16-bit values. A
// line comment between rows would swallow the rest of the list, since the backslashes join the
// lines first.
#define ZZ_TELEMETRY_PARAMETERS(PARAMETER) \
    PARAMETER(Float, gravitypitch, 2368, 6.5f) \
    PARAMETER(Str, BT_BallTrackinEnabled2, 2628, "") \
    PARAMETER(Str, BT_BallTrackinEnabled, 2627, "") \
    PARAMETER(Int, BT_BallTrackinLength, 2369, 1000) \
    PARAMETER(Float, PorszivoFactor, 1897, 1.0f) \
    PARAMETER(Str, TestGroupName, 2110, "BasicDefault") \
    PARAMETER(Str, TestGroupName_00, 2111, "BasicDefault") \
    PARAMETER(Str, TestGroupName_01, 2112, "BasicDefault") \
    PARAMETER(Str, TestGroupName_02, 2113, "BasicDefault") \
    PARAMETER(Str, TestGroupName_03, 2114, "BasicDefault") \
    PARAMETER(Int, SQ_send_size_b, 1886, 10240) \
    PARAMETER(Int, SQ_packet_size_b, 1887, 10240) \
    PARAMETER(Float, SQ_send_timeout_sec, 1888, 30.0f) \
    PARAMETER(Int, SQ_max_queue_size_kb, 1889, 1024) \
    PARAMETER(Float, Resend_delay_sec, 2850, 5.0f) \
    PARAMETER(Float, Force_state_send_freq_sec, 1890, 72000.0f) \
    PARAMETER(Str, Game_config_url, 2129, "") \
    PARAMETER(Int, XVersion, 2861, 12) \
    PARAMETER(Int, RequiredGameVersion_ANDROID, 2038, 0) \
    PARAMETER(Float, FPS_report_window_length, 1892, 3600.0f) \
    PARAMETER(Float, PlayMark_report_window_length, 1893, 60.0f) \
    PARAMETER(Int, citadel_difficulty, 1906, 2) \
    PARAMETER(Float, TP_85_BallSaveTime, 1929, 30.0f) \
    PARAMETER(Float, TP_85_Combo_Length, 1930, 5.0f) \
    PARAMETER(Int, TP_85_Cinder_Target_attack_density, 1931, 1) \
    PARAMETER(Int, TP_85_Cinder_Target_attack_time, 1932, 1) \
    PARAMETER(Float, TP_85_Stage_1, 1933, 21.0f) \
    PARAMETER(Float, TP_85_Stage_2, 1934, 31.0f) \
    PARAMETER(Float, TP_85_Stage_4, 1935, 21.0f) \
    PARAMETER(Float, TP_85_Flamed_ball_time, 1936, 20.0f) \
    PARAMETER(Float, TP_86_BallSaveTime, 1937, 30.0f) \
    PARAMETER(Float, TP_86_ComboTime, 1938, 5.0f) \
    PARAMETER(Float, TP_86_ExtraMissionTime, 1939, 0.0f) \
    PARAMETER(Float, TP_86_MultiballSaveTime, 1940, 20.0f) \
    PARAMETER(Float, TP_86_SpinsToGetRandomAward, 1941, 5.0f) \
    PARAMETER(Float, TP_87_BallSaveTime, 1942, 30.0f) \
    PARAMETER(Float, TP_87_MultiballSaveTime, 1943, 15.0f) \
    PARAMETER(Float, TP_87_Weapon, 1944, 1.0f) \
    PARAMETER(Float, TP_87_StealthKill, 1945, 1.0f) \
    PARAMETER(Float, TP_87_MedkitTimeout, 1946, 30.0f) \
    PARAMETER(Float, TP_87_NoiseMaker, 1947, 55.0f) \
    PARAMETER(Str, Campaign1Start, 2116, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign1End, 2117, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign1ID, 2118, "") \
    PARAMETER(Int, Campaign1DialogType, 1915, 1) \
    PARAMETER(Str, Campaign2Start, 2119, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign2End, 2120, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign2ID, 2121, "") \
    PARAMETER(Int, Campaign2DialogType, 1919, 1) \
    PARAMETER(Str, Campaign3Start, 2122, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign3End, 2123, "1900.01.01 00:00:00") \
    PARAMETER(Str, Campaign3ID, 2124, "") \
    PARAMETER(Int, Campaign3DialogType, 1923, 1) \
    PARAMETER(Bool, LogoSkippable, 2251, true) \
    PARAMETER(Bool, IncBoosterSetSizeByPurchase, 1948, false) \
    PARAMETER(Bool, EarnBoostersByAds, 1883, false) \
    PARAMETER(Bool, SpecialSaleEnabled, 2277, false) \
    PARAMETER(Bool, SpecialSale50, 2278, false) \
    PARAMETER(Int, SpecialSaleDuration, 2279, 604800) \
    PARAMETER(Float, RateUsScorePercentTreshold, 1865, 80.0f) \
    PARAMETER(Int, RateUsTreshold, 1866, 3) \
    PARAMETER(Str, BuyInMesssageKeyPostfix, 2104, "") \
    PARAMETER(Float, BuyInTokenAvailabilityTreshhold, 1868, 80.0f) \
    PARAMETER(Int, GiftPackSize_buyin, 1869, 3) \
    PARAMETER(Bool, AwardTokenForHighScore, 2252, false) \
    PARAMETER(Int, BuyInPopupTimer, 1873, 30) \
    PARAMETER(Float, LarkAwardBuyInHighscoreTreshold, 1874, 20.0f) \
    PARAMETER(Int, WatchAdForBuyInPopupTimer, 2316, 0) \
    PARAMETER(Bool, BestDealVisible, 1871, true) \
    PARAMETER(Bool, LocalPushEnabled, 1872, true) \
    PARAMETER(Bool, KiipEnabled, 2209, false) \
    PARAMETER(Str, KiipHighscore, 2210, "highscore") \
    PARAMETER(Str, KiipDailyReward, 2211, "kor_default") \
    PARAMETER(Str, DeepLinkRewardName, 2212, "buyin") \
    PARAMETER(Int, DeepLinkRewardQuantity, 2213, 1) \
    PARAMETER(Int, DailyRewardFrequencyInSeconds, 2189, 86400) \
    PARAMETER(Int, AdProviderWeight_Leadbolt, 2138, 100) \
    PARAMETER(Int, AdProviderWeight_AdColony, 1875, 4000) \
    PARAMETER(Int, AdProviderWeight_AdMob, 1876, 1000) \
    PARAMETER(Int, AdProviderWeight_Charboost, 2032, 4000) \
    PARAMETER(Int, AdProviderWeight_Chartboost, 1877, 4000) \
    PARAMETER(Int, AdProviderWeight_UnityAds, 1878, 2000) \
    PARAMETER(Int, ShowAdAfterXPlayedGames, 2253, 0) \
    PARAMETER(Str, AdSystem_IOS, 2201, kAdSystem_IOS) \
    PARAMETER(Str, AdSystem_AMAZON, 2200, kAdSystem_AMAZON) \
    PARAMETER(Str, AdSystem_ANDROID, 2202, kAdSystem_ANDROID) \
    PARAMETER(Str, AdSystem_ANDROID_IRONSOURCE, 2685, kAdSystem_ANDROID_IRONSOURCE) \
    PARAMETER(Float, FreeTableRotationHours, 1880, 168.0f) \
    PARAMETER(Bool, DisableFreeTableRotation, 2051, false) \
    PARAMETER(Str, TableStartTime, 2105, "2016.03.16 00:00:00") \
    PARAMETER(Int, KOR_StandaloneCameraMode, 1881, 1) \
    PARAMETER(Bool, UseEggProgressUnlock, 2164, false) \
    PARAMETER(Bool, UseEggProgressUnlock2, 2243, false) \
    PARAMETER(Int, EggProgressComulativeTargetScore_Cinders, 2165, 10000000) \
    PARAMETER(Float, EggProgressOneGameModifier_Cinders, 2169, 1.0f) \
    PARAMETER(Float, EggProgressOneBallModifier_Cinders, 2170, 1.0f) \
    PARAMETER(Int, EggProgressComulativeTargetScore_KOR, 2166, 10000000) \
    PARAMETER(Float, EggProgressOneGameModifier_KOR, 2171, 1.0f) \
    PARAMETER(Float, EggProgressOneBallModifier_KOR, 2172, 1.0f) \
    PARAMETER(Int, EggProgressComulativeTargetScore_CinderHol, 2167, 10000000) \
    PARAMETER(Float, EggProgressOneGameModifier_CinderHol, 2173, 1.0f) \
    PARAMETER(Float, EggProgressOneBallModifier_CinderHol, 2174, 1.0f) \
    PARAMETER(Int, EggProgressTokenRewardSize, 2168, 10) \
    PARAMETER(Int, TestInterval, 2254, 3) \
    PARAMETER(Int, MinBeforeFallback, 2088, 1024) \
    PARAMETER(Int, MinToSwitchBack, 2089, 1024) \
    PARAMETER(Str, DataDownloadConfig_IOS, 2250, kDataDownloadConfig_IOS) \
    PARAMETER(Str, DataDownloadConfig_ANDROID, 2248, kDataDownloadConfig_ANDROID) \
    PARAMETER(Str, DataDownloadConfig_AMAZON, 2249, kDataDownloadConfig_AMAZON)

// The online configuration's own thirteen (the base every product configuration
// builds on).
#define ZZ_ONLINE_CONFIG_PARAMETERS(PARAMETER) \
    PARAMETER(Bool, BannerEnabled, 1907, false) \
    PARAMETER(Str, BannerID, 2115, "") \
    PARAMETER(Bool, StartingPopups, 1909, false) \
    PARAMETER(Bool, InstantEnterOnTouch, 1910, true) \
    PARAMETER(Bool, CitadelHighlight, 1911, false) \
    PARAMETER(Bool, TutorialEnabled, 1924, true) \
    PARAMETER(Int, DialogType, 1925, 1) \
    PARAMETER(Int, BuyInTokenPackGiftNum, 2309, 50) \
    PARAMETER(Bool, EnableTutorialSkipButton, 1926, true) \
    PARAMETER(Bool, TutorialPopUp, 1927, true) \
    PARAMETER(Float, PlungerHelperAppaerTimer, 1928, 0.1f) \
    PARAMETER(Bool, BuyInTokenAvailable, 1950, true) \
    PARAMETER(Bool, BuyInScreenBuyButtonDisabled, 2318, true)

// TYPE(SessionEnd, 1002, "session") becomes the scope GameServerSessionEndEvent, the member
// m_TypeSessionEnd and the data row {"SessionEnd", 1002, -1, false, "session"}. The suffix is
// added even when a name already ends in Event, so LogoEvent is reached as
// GameServerLogoEventEvent. Ids 1 and 2 are taken by the telemetry client's own types and 1759 by
// BT_BallTracking, which each expansion adds by hand before this list; a row reusing one of them
// fails the debug id check. The group text is passed on exactly as written, including the trailing
// underscore that some groups have and others lack.
#define ZZ_TELEMETRY_EVENT_TYPES(TYPE) \
    TYPE(SessionEnd, 1002, "session") \
    TYPE(EULARead, 1005, "session") \
    TYPE(EULAAccept, 1128, "session") \
    TYPE(EULARefuse, 1129, "session") \
    TYPE(SessionBegin, 1321, "session") \
    TYPE(GameServerError, 1639, "session") \
    TYPE(TimeSync, 1741, "session") \
    TYPE(ME_IOError, 1753, "session") \
    TYPE(ME_UserChanged, 1754, "session") \
    TYPE(ME_StateLoaded, 1755, "session") \
    TYPE(ME_SavingState, 1756, "session") \
    TYPE(GameServerConnect, 1757, "session") \
    TYPE(PopupScreenActivated, 976, "ui_") \
    TYPE(LeaderboardShown, 978, "ui_") \
    TYPE(TableGuidePage, 979, "ui_") \
    TYPE(RateUsPopUp, 980, "ui_") \
    TYPE(FPS_report, 983, "ui_") \
    TYPE(ScreenOpen, 1086, "ui_") \
    TYPE(ScreenOpenWithTable, 1087, "ui_") \
    TYPE(ScreenOpenWithParam, 1088, "ui_") \
    TYPE(PopupScreenActivatedWithParams, 1089, "ui_") \
    TYPE(StartOpMenu, 1090, "ui_") \
    TYPE(OpenDashBoard, 1092, "ui_") \
    TYPE(ScreenOrientation, 1093, "ui_") \
    TYPE(LeaderboardFilter, 1094, "ui_") \
    TYPE(GameCenterPopUp, 1095, "ui_") \
    TYPE(RateUsCompleted, 1096, "ui_") \
    TYPE(RateUsLater, 1097, "ui_") \
    TYPE(RateUsNever, 1098, "ui_") \
    TYPE(ViewTableFeatures, 1114, "ui_") \
    TYPE(WatchTrailer, 1115, "ui_") \
    TYPE(LogoEvent, 1482, "ui_") \
    TYPE(TutorialSkipped, 1027, "gameplay_") \
    TYPE(TableLoaded, 1091, "gameplay_") \
    TYPE(PauseGame, 1100, "gameplay_") \
    TYPE(ResumeGame, 1101, "gameplay_") \
    TYPE(RestartTable, 1102, "gameplay_") \
    TYPE(ActivatedRO, 1104, "gameplay_") \
    TYPE(ExitGameSession, 1105, "gameplay_") \
    TYPE(FrondEvent, 1130, "gameplay_") \
    TYPE(TutorialEnd, 1131, "gameplay_") \
    TYPE(GameStart, 1283, "gameplay_") \
    TYPE(EggProgress, 1374, "gameplay_") \
    TYPE(GameEnd, 1466, "gameplay_") \
    TYPE(BuyInScreenResponse, 1483, "gameplay_") \
    TYPE(GameBegin, 1589, "gameplay_") \
    TYPE(BallLaunch, 1603, "gameplay_") \
    TYPE(BallSave, 1604, "gameplay_") \
    TYPE(BallOut, 1605, "gameplay_") \
    TYPE(Tilt, 1606, "gameplay_") \
    TYPE(MissionStart, 1607, "gameplay_") \
    TYPE(MissionEnd, 1608, "gameplay_") \
    TYPE(Outlane, 1609, "gameplay_") \
    TYPE(Kickback, 1610, "gameplay_") \
    TYPE(BallSearch, 1611, "gameplay_") \
    TYPE(Achievement, 992, "progress_") \
    TYPE(BaseAchievement, 1106, "progress_") \
    TYPE(AccountingItem_In, 958, "store") \
    TYPE(AccountingItem_Out, 959, "store") \
    TYPE(PushNotificationReceived, 999, "store") \
    TYPE(PushNotificationTokenReceiveFailed, 1000, "store") \
    TYPE(BuyInTokenEarned, 1080, "store") \
    TYPE(BuyInTokenConsumed, 1081, "store") \
    TYPE(BuyInGiveUp, 1082, "store") \
    TYPE(BuyInTokenPurchased, 1083, "store") \
    TYPE(PurchaseIAPStart, 1107, "store") \
    TYPE(PurchaseIAPCancel, 1108, "store") \
    TYPE(IAPPurchaseSuccess, 1110, "store") \
    TYPE(IAPPurchaseFailed, 1111, "store") \
    TYPE(BuyTableFromStore, 1116, "store") \
    TYPE(GameStartedFromPushNotification, 1119, "store") \
    TYPE(PurchaseBundleStart, 1124, "store") \
    TYPE(PurchaseBundleFinished, 1125, "store") \
    TYPE(PurchaseBundleFailed, 1126, "store") \
    TYPE(PurchaseBundleCancel, 1127, "store") \
    TYPE(KiipStart, 1362, "store") \
    TYPE(KiipReward, 1363, "store") \
    TYPE(DeepLinkReward, 1365, "store") \
    TYPE(CollectPurchasedProductsFailedEvent, 1493, "store") \
    TYPE(OnDemandResourceDownloadSuccess, 1746, "store") \
    TYPE(OnDemandResourceDownloadFailed, 1747, "store") \
    TYPE(OnDemandResourceDownloadStart, 1748, "store") \
    TYPE(OnDemandResourceDownloadCancel, 1749, "store") \
    TYPE(RestoreTableStart, 1008, "account") \
    TYPE(RestoreTableFinished, 1009, "account") \
    TYPE(RestoreTableFailed, 1010, "account") \
    TYPE(RestoreTableCancel, 1011, "account") \
    TYPE(RestoreTransactionsStart, 1012, "account") \
    TYPE(RestoreTransactionsFinished, 1013, "account") \
    TYPE(RestoreTransactionsFailed, 1014, "account") \
    TYPE(RestoreTransactionsCancel, 1015, "account") \
    TYPE(TableDownloadStart, 1016, "account") \
    TYPE(TableDownloadFinished, 1017, "account") \
    TYPE(TableDownloadFailed, 1018, "account") \
    TYPE(TableDownloadSkipped, 1019, "account") \
    TYPE(FacebookConnect, 1076, "account") \
    TYPE(FacebookInvite, 1077, "account") \
    TYPE(FacebookShare, 1078, "account") \
    TYPE(FacebookShareFailed, 1079, "account") \
    TYPE(AccountChooser, 1209, "account") \
    TYPE(CM_MetaDownloaded, 1263, "account") \
    TYPE(CM_DownloadStart, 1267, "account") \
    TYPE(CM_DownloadFinished, 1268, "account") \
    TYPE(SmartTableDownloadStart, 1328, "account") \
    TYPE(SmartTableDownloadFinished, 1329, "account") \
    TYPE(PP_Accepted, 1760, "account") \
    TYPE(PP_Refused, 1761, "account") \
    TYPE(AdStarted, 1022, "advertisement") \
    TYPE(AdFinished, 1023, "advertisement") \
    TYPE(StartPopupOpened, 1025, "advertisement") \
    TYPE(AdAvailability, 1085, "advertisement") \
    TYPE(BannerClick, 1132, "advertisement") \
    TYPE(BannerShowedUp, 1133, "advertisement")
