import { useEffect } from 'react';

import { AppShell } from '../components/AppShell';
import { checkBackendHealth } from '../ipc/commands';
import { usePluginStore } from '../stores/pluginStore';
import { useThemeStore } from '../stores/themeStore';

export function App() {
  const setBackendStatus = useThemeStore((state) => state.setBackendStatus);
  const loadThemes = useThemeStore((state) => state.loadThemes);
  const loadPlugins = usePluginStore((state) => state.load);

  useEffect(() => {
    let mounted = true;
    void checkBackendHealth().then((healthy) => {
      if (mounted) setBackendStatus(healthy ? 'ready' : 'unavailable');
      if (healthy) {
        void loadThemes();
        void loadPlugins();
      }
    });
    return () => {
      mounted = false;
    };
  }, [setBackendStatus, loadThemes, loadPlugins]);

  return <AppShell />;
}
