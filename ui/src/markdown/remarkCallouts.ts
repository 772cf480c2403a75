import type { CalloutContribution } from '../ipc/types';

// Placeholder until callouts land: returns a plug-in that leaves the tree unchanged.
export default function remarkCallouts(_callouts: CalloutContribution[]) {
  return function remarkCalloutsPlugin() {
    return () => {};
  };
}
