import { useThemeStore } from '../stores/themeStore';

export function AppShell() {
  const backendStatus = useThemeStore((state) => state.backendStatus);
  return (
    <div className="flex h-screen items-center justify-center">
      <span data-testid="backend-status" data-status={backendStatus}>
        Orvane · {backendStatus}
      </span>
    </div>
  );
}
