/*
 * Declares the notification name strings that posters and observers share. The centre matches
 * names by exact string equality, so both sides must use these constants rather than retyped text.
 */
#pragma once

namespace cutivo::notification {

inline constexpr const char* kHandleNotification = "com.cutivo.handleNotification";
inline constexpr const char* kLocalPatientList = "com.cutivo.localpatientlist";
inline constexpr const char* kLocalMolebox = "com.cutivo.localmolebox";
inline constexpr const char* kLocalMoleProfile = "com.cutivo.localmoleprofile";
inline constexpr const char* kLocalBodyPartImage = "com.cutivo.localBodyPartImage";
inline constexpr const char* kSyncNoPatient = "com.cutivo.syncnopatient";
inline constexpr const char* kTwoImageCompareDownload = "com.cutivo.twoImageCompareDownload";
inline constexpr const char* kServerSocketChanged = "com.cutivo.serverSocketChanged";
// These two names have no reverse-domain prefix; matching compares the whole string, so the prefix
// is only part of the name and means nothing to the centre.
inline constexpr const char* kDeviceName = "deviceName";
inline constexpr const char* kDeviceStatusOverride = "deviceStatusOverride";
// A phone not yet allowed asks to use the link: "connection", "name", "address".
inline constexpr const char* kPhoneApprovalRequested = "com.cutivo.phoneApprovalRequested";
// Split over two lines only for width; the value is a single string.
inline constexpr const char* kHandleOfflinePatientResults =
    "com.cutivo.handleOfflinePatientResults";
inline constexpr const char* kHandleTVLogin = "com.cutivo.handleTVLogin";
inline constexpr const char* kHandleTVLoginResponse = "com.cutivo.handleTVLoginResponse";
inline constexpr const char* kShowDeviceConnectionStatus = "macShowDeviceConnectionStatus";
inline constexpr const char* kHideDeviceConnectionStatus = "macHideDeviceConnectionStatus";
// From here on the names use a different prefix; a name that differs only by its prefix reaches no
// observer of the other.
inline constexpr const char* kCsrf = "com.nevalo.csrf";
inline constexpr const char* kMoleList = "com.nevalo.moleList";
inline constexpr const char* kCheckupList = "com.nevalo.checkupList";
inline constexpr const char* kMoleboxRefreshImages = "com.nevalo.moleboxRefresh.images";
inline constexpr const char* kFeedList = "com.nevalo.feedList";
inline constexpr const char* kImageCollection = "com.nevalo.imageCollection";
inline constexpr const char* kMoleboxRefresh = "com.nevalo.moleboxRefresh";

} // namespace cutivo::notification
