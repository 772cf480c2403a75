#pragma once
// AppError: the error value of every command function, sent to the page as
// {"code":…,"message":…}. The code is one of twenty fixed identifiers; the
// message is either the code's fixed sentence or a lower layer's failure
// text, taken over unchanged.

#include <string>
#include <string_view>

#include "core/expected.h"

namespace orvane {

namespace error_code {
inline constexpr std::string_view kInternalError = "INTERNAL_ERROR";
inline constexpr std::string_view kWorkspaceNotOpen = "WORKSPACE_NOT_OPEN";
inline constexpr std::string_view kInvalidPath = "INVALID_PATH";
inline constexpr std::string_view kFileNotFound = "FILE_NOT_FOUND";
inline constexpr std::string_view kPathOutsideWorkspace = "PATH_OUTSIDE_WORKSPACE";
inline constexpr std::string_view kInvalidDocument = "INVALID_DOCUMENT";
inline constexpr std::string_view kFileTooLarge = "FILE_TOO_LARGE";
inline constexpr std::string_view kInvalidEncoding = "INVALID_ENCODING";
inline constexpr std::string_view kWorkspaceNotFound = "WORKSPACE_NOT_FOUND";
inline constexpr std::string_view kInvalidWorkspace = "INVALID_WORKSPACE";
inline constexpr std::string_view kPermissionDenied = "PERMISSION_DENIED";
inline constexpr std::string_view kDatabaseError = "DATABASE_ERROR";
inline constexpr std::string_view kIndexError = "INDEX_ERROR";
inline constexpr std::string_view kLinkResolutionError = "LINK_RESOLUTION_ERROR";
inline constexpr std::string_view kGraphError = "GRAPH_ERROR";
inline constexpr std::string_view kBacklinksError = "BACKLINKS_ERROR";
inline constexpr std::string_view kInvalidTheme = "INVALID_THEME";
inline constexpr std::string_view kThemeError = "THEME_ERROR";
inline constexpr std::string_view kInvalidPlugin = "INVALID_PLUGIN";
inline constexpr std::string_view kPluginError = "PLUGIN_ERROR";
}  // namespace error_code

struct AppError {
  std::string_view code;  // always one of error_code::*, never built at run time
  std::string message;

  friend bool operator==(const AppError&, const AppError&) = default;
};

inline AppError make_app_error(std::string_view code, std::string message) {
  return AppError{code, std::move(message)};
}

// The result of a command function.
template <class T>
using CommandResult = Expected<T, AppError>;

class JsonWriter;
// Writes {"code":…,"message":…} in that order.
void write_json(JsonWriter& out, const AppError& error);
std::string serialize_app_error(AppError error);

}  // namespace orvane
