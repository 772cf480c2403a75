import type { CalloutContribution, InstalledPlugin } from '../ipc/types';

/** The callout types of the enabled plugins, in list order. */
export function enabledCallouts(plugins: readonly InstalledPlugin[]): CalloutContribution[] {
  return plugins.filter((plugin) => plugin.enabled).flatMap((plugin) => plugin.manifest.contributes.callouts);
}
