import { useThemeStore, type BackendStatus } from '../stores/themeStore';
import { useWorkspaceStore } from '../stores/workspaceStore';

const STATUS_LOOK: Record<BackendStatus, { dot: string; text: string }> = {
  ready: { dot: 'bg-emerald-500', text: 'Orvane 后端已连接' },
  unavailable: { dot: 'bg-amber-500', text: '浏览器预览' },
  checking: { dot: 'bg-muted', text: '正在连接' },
};

export function AppFooter() {
  const backendStatus = useThemeStore((state) => state.backendStatus);
  const markdownCount = useWorkspaceStore((state) => state.workspace?.markdownCount);
  const look = STATUS_LOOK[backendStatus];

  return (
    <footer className="flex h-6 shrink-0 items-center border-t border-border bg-panel px-3 text-[11px] text-muted">
      <span data-testid="footer-count">
        {markdownCount === undefined ? 'Orvane 0.1.0' : `${markdownCount} 个 Markdown 文件`}
      </span>
      <span className="ml-auto flex items-center gap-1.5" data-testid="backend-status" data-status={backendStatus}>
        <i className={`size-1.5 rounded-full ${look.dot}`} />
        {look.text}
      </span>
    </footer>
  );
}
