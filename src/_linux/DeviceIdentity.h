#pragma once
// In place of the phone's device identity services (the system version, the
// advertising identifier with its tracking switch, the vendor identifier),
// which this platform lacks: the device's identity as the advertising and
// privacy code asks for it.
//
// Settings of the desktop (the environment):
//   ZORUZOZ_SYSTEM_VERSION  the system version text, "6.0" unless set
//   ZORUZOZ_AD_TRACKING     "1" switches advertising tracking on (off else)
// The two identifiers are random version-4 UUIDs made on first use and kept,
// readable by the owner only, in the file "device_identity" of the private
// documents folder; neither is derived from anything of the machine or the
// user, and neither is ever logged.
#include <string>

namespace DeviceIdentity {

// The system's version text.
std::string OsVersionText();
bool IsAdTrackingEnabled();
// The identifiers in the standard UUID text form (36 characters).
std::string AdvertisingIdUuid();
std::string VendorIdUuid();

// Compares two version texts numerically, part by part ("5.1.1" < "6.0" <
// "10.0"); a missing part counts as 0 and an empty text is lowest. Negative,
// 0 or positive like strcmp.
int CompareVersions(const std::string& a, const std::string& b);

// For tests: the settings in place of the environment (an empty optional
// text means "as the environment says"), the file's folder, and a reset that
// forgets the identifiers and removes their file, so the next use makes new
// ones.
void SetOsVersionForTests(const std::string& version);
void SetAdTrackingForTests(int enabled); // -1 the environment, 0 off, 1 on
void SetFolderForTests(const std::string& folder);
void Reset();
// The file the identifiers are kept in.
std::string FilePath();

} // namespace DeviceIdentity
