// Evaluated before any store or component module, so the first render
// already carries the chosen theme.
import { applyTheme, resolveInitialTheme } from './applyTheme';

export const initialTheme = resolveInitialTheme();
applyTheme(initialTheme);
