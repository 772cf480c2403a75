// Placeholder until the plugin menu lands.
export function PluginMenu() {
  return null;
}
