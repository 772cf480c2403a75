#pragma once
// Orvane's compiled-in application configuration: identity, the one window,
// the content security policy, build settings, package information and the
// permission grant for the page. build_app_context turns it into the
// AppContext the shell runs with.

#include <string_view>

namespace orvane::config {

inline constexpr std::string_view kProductName = "Orvane";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.orvane.markdown-browser";

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowPage = "index.html";
inline constexpr std::string_view kWindowTitle = "Orvane";
inline constexpr int kWindowWidth = 1200;
inline constexpr int kWindowHeight = 760;
inline constexpr int kWindowMinWidth = 760;
inline constexpr int kWindowMinHeight = 520;

// The shell's asset protocol is off and never served; the policy still names
// it, and names the IPC endpoint, under the origins of this shell.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset: orvane-asset://localhost; "
    "connect-src ipc: orvane-ipc://localhost";

inline constexpr std::string_view kDevUrl = "http://localhost:1420/";
inline constexpr std::string_view kFrontendDist = "../dist";
inline constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                                    "icons/icon.icns", "icons/icon.ico"};

inline constexpr std::string_view kPackageName = "Orvane";
inline constexpr std::string_view kPackageAuthors = "Orvane";
inline constexpr std::string_view kPackageDescription = "A lightweight, local-first Markdown browser";
inline constexpr std::string_view kCratePackageName = "orvane-markdown-browser";

// The shell plug-in commands the window "main" may call, and only while it
// shows a page of the application origin. The page uses the dialog's open
// command alone, so nothing else is granted.
inline constexpr std::string_view kGrantedCommands[] = {"plugin:dialog|open"};

inline constexpr int kIconSize = 32;

}  // namespace orvane::config
