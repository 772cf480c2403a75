import type { RgbColor, ThemeDefinition, ThemeTokens } from '../ipc/types';

/** The only persistent setting of the page: the id of the last chosen theme. */
export const THEME_STORAGE_KEY = 'orvane.theme.id';

function builtInTheme(id: string, name: string, appearance: 'light' | 'dark', tokens: ThemeTokens): ThemeDefinition {
  return { schemaVersion: 1, id, name, appearance, tokens };
}

function rgb(red: number, green: number, blue: number): RgbColor {
  return [red, green, blue];
}

/** Position 0 is the light fallback and position 1 the dark fallback. */
export const BUILT_IN_THEMES: readonly ThemeDefinition[] = [
  builtInTheme('orvane-light', 'Orvane Light', 'light', {
    canvas: rgb(250, 250, 250),
    panel: rgb(255, 255, 255),
    surface: rgb(244, 244, 245),
    border: rgb(228, 228, 231),
    primary: rgb(124, 58, 237),
    muted: rgb(113, 113, 122),
    foreground: rgb(24, 24, 27),
  }),
  builtInTheme('orvane-dark', 'Orvane Dark', 'dark', {
    canvas: rgb(24, 24, 27),
    panel: rgb(30, 30, 34),
    surface: rgb(39, 39, 42),
    border: rgb(63, 63, 70),
    primary: rgb(139, 92, 246),
    muted: rgb(161, 161, 170),
    foreground: rgb(244, 244, 245),
  }),
  builtInTheme('orvane-sepia', 'Paper Sepia', 'light', {
    canvas: rgb(246, 240, 225),
    panel: rgb(251, 247, 237),
    surface: rgb(237, 228, 207),
    border: rgb(215, 201, 173),
    primary: rgb(161, 98, 7),
    muted: rgb(120, 102, 76),
    foreground: rgb(54, 45, 33),
  }),
  builtInTheme('orvane-midnight', 'Midnight Blue', 'dark', {
    canvas: rgb(10, 18, 32),
    panel: rgb(15, 27, 46),
    surface: rgb(24, 39, 63),
    border: rgb(45, 63, 89),
    primary: rgb(56, 189, 248),
    muted: rgb(148, 163, 184),
    foreground: rgb(226, 232, 240),
  }),
];

/** "124 58 237": the form the style variables and rgb() expect. */
export function formatRgb(color: RgbColor): string {
  return `${color[0]} ${color[1]} ${color[2]}`;
}
