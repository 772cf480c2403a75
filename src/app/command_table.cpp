// The command table: each row reads its arguments in key order, then its
// states in order, calls the command function and answers. Keep the rows in
// the order of the IPC contract.

#include "app/dispatcher.h"
#include "knowledge/backlinks.h"
#include "knowledge/index_rebuild.h"
#include "knowledge/knowledge_graph.h"
#include "knowledge/wiki_link_resolution.h"
#include "plugins/plugin_commands.h"
#include "themes/theme_store.h"
#include "workspace/workspace_commands.h"

namespace orvane {
namespace {

// health_check reads no argument and no state, and it always answers the JSON literal true.
void handle_health_check(CommandCall& call) { call.resolve_json("true"); }

// The body of list_custom_themes: the store's list, or THEME_ERROR with the
// store's text unchanged.
CommandResult<std::vector<ThemeDefinition>> list_custom_themes(ThemeStore& state) {
  auto themes = list_themes(state);
  if (!themes) return fail(make_app_error(error_code::kThemeError, std::move(themes).error()));
  return std::move(themes).value();
}

// Every handler below has one shape. It reads each argument, then each state, and checks
// rejected() once after all reads. The command function runs only when no read was rejected, and
// answer() turns its result or error into the reply.
void handle_list_custom_themes(CommandCall& call) {
  auto* state = call.state<ThemeStore>("state");
  if (call.rejected()) return;
  call.answer(list_custom_themes(*state));
}

void handle_install_theme(CommandCall& call) {
  auto source_path = call.text("sourcePath");
  auto* state = call.state<ThemeStore>("state");
  if (call.rejected()) return;
  call.answer(install_theme(std::move(source_path), *state));
}

// The body of list_plugins: the manager's list, or PLUGIN_ERROR with the
// manager's text unchanged.
CommandResult<std::vector<InstalledPlugin>> list_plugins(PluginManager& state) {
  auto plugins = list_plugin_entries(state);
  if (!plugins) return fail(make_app_error(error_code::kPluginError, std::move(plugins).error()));
  return std::move(plugins).value();
}

void handle_list_plugins(CommandCall& call) {
  auto* state = call.state<PluginManager>("state");
  if (call.rejected()) return;
  call.answer(list_plugins(*state));
}

void handle_install_plugin(CommandCall& call) {
  auto source_path = call.text("sourcePath");
  auto* state = call.state<PluginManager>("state");
  if (call.rejected()) return;
  call.answer(install_plugin(std::move(source_path), *state));
}

// The boolean is passed by value beside the moved identifier. Argument keys are camelCase, as the
// page names them, while the function parameters are snake_case.
void handle_set_plugin_enabled(CommandCall& call) {
  auto plugin_id = call.text("pluginId");
  auto enabled = call.boolean("enabled");
  auto* state = call.state<PluginManager>("state");
  if (call.rejected()) return;
  call.answer(set_plugin_enabled(std::move(plugin_id), enabled, *state));
}

void handle_uninstall_plugin(CommandCall& call) {
  auto plugin_id = call.text("pluginId");
  auto* state = call.state<PluginManager>("state");
  if (call.rejected()) return;
  call.answer(uninstall_plugin(std::move(plugin_id), *state));
}

// open_workspace needs two states: the WorkspaceState under the key "state" and the database under
// "persistence". If either read is rejected, the handler returns before the workspace is touched.
void handle_open_workspace(CommandCall& call) {
  const std::string path = call.text("path");
  auto* state = call.state<WorkspaceState>("state");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(open_workspace(path, *state, *persistence));
}

void handle_read_markdown(CommandCall& call) {
  const std::string relative_path = call.text("relativePath");
  auto* state = call.state<WorkspaceState>("state");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(read_markdown(relative_path, *state, *persistence));
}

// From here on, the handlers read the same WorkspaceState type under the key "workspace", where
// the workspace handlers above use "state". Keep each row's key as it stands when editing it.
void handle_resolve_wiki_link(CommandCall& call) {
  const std::string source_document_id = call.text("sourceDocumentId");
  const std::string raw_target = call.text("rawTarget");
  auto* workspace = call.state<WorkspaceState>("workspace");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(resolve_wiki_link(source_document_id, raw_target, *workspace, *persistence));
}

// All three optional readers are passed to get_knowledge_graph exactly as read, so that function
// alone decides how an empty value is treated.
void handle_get_knowledge_graph(CommandCall& call) {
  const auto center_document_id = call.optional_text("centerDocumentId");
  const auto depth = call.optional_u8("depth");
  const auto limit = call.optional_u64("limit");
  auto* workspace = call.state<WorkspaceState>("workspace");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(get_knowledge_graph(center_document_id, depth, limit, *workspace, *persistence));
}

// Backlinks need only the database and no workspace state, so the command takes a document id
// alone.
void handle_get_document_backlinks(CommandCall& call) {
  const std::string document_id = call.text("documentId");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(get_document_backlinks(document_id, *persistence));
}

// No arguments are read, but both states are still checked before the rebuild starts.
void handle_rebuild_knowledge_index(CommandCall& call) {
  auto* workspace = call.state<WorkspaceState>("workspace");
  auto* persistence = call.state<persistence::Database>("persistence");
  if (call.rejected()) return;
  call.answer(rebuild_knowledge_index(*workspace, *persistence));
}

// A new name must be at most 23 bytes and may share its length with at most one other row, because
// the dispatcher's length index holds two rows per length. Lengths 12, 13, 14 and 18 are already
// full; for example, health_check and list_plugins are both 12 bytes.
constexpr CommandRow kCommandTable[] = {
    {"health_check", handle_health_check},
    {"open_workspace", handle_open_workspace},
    {"read_markdown", handle_read_markdown},
    {"resolve_wiki_link", handle_resolve_wiki_link},
    {"get_knowledge_graph", handle_get_knowledge_graph},
    {"get_document_backlinks", handle_get_document_backlinks},
    {"rebuild_knowledge_index", handle_rebuild_knowledge_index},
    {"list_custom_themes", handle_list_custom_themes},
    {"install_theme", handle_install_theme},
    {"list_plugins", handle_list_plugins},
    {"install_plugin", handle_install_plugin},
    {"set_plugin_enabled", handle_set_plugin_enabled},
    {"uninstall_plugin", handle_uninstall_plugin},
};

}  // namespace

// The span views the static array, so the row pointers kept by the dispatcher's length index stay
// valid for the whole program.
std::span<const CommandRow> command_table() { return kCommandTable; }

}  // namespace orvane
