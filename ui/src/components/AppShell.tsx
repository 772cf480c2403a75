import { useState } from 'react';

import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { CentreColumn } from './CentreColumn';
import { SidePanel, type SideTab } from './SidePanel';
import { WorkspaceColumn } from './WorkspaceColumn';

type ShellView = 'document' | 'graph';

export function AppShell() {
  const [shellView, setShellView] = useState<ShellView>('document');
  const [sideTab, setSideTab] = useState<SideTab>('toc');

  return (
    <div className="flex h-screen min-h-[520px] flex-col overflow-hidden bg-canvas text-foreground">
      <AppHeader
        graphShown={shellView === 'graph'}
        onToggleGraph={() => setShellView((view) => (view === 'graph' ? 'document' : 'graph'))}
      />
      {/* One row that takes exactly the height left between header and footer
          (grid-rows-1 is minmax(0, 1fr)): without it the row grows to the
          tallest column and the window clips it, so no column could scroll.
          The side panel's track comes with the panel, from lg on: below that
          the panel is hidden and its width goes to the centre column. */}
      <main className="grid min-h-0 flex-1 grid-cols-[260px_minmax(420px,1fr)] grid-rows-1 lg:grid-cols-[260px_minmax(420px,1fr)_220px]">
        <WorkspaceColumn />
        <CentreColumn graphShown={shellView === 'graph'} onCloseGraph={() => setShellView('document')} />
        <SidePanel sideTab={sideTab} onSelectTab={setSideTab} />
      </main>
      <AppFooter />
    </div>
  );
}
