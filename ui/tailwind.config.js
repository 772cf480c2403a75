/** @type {import('tailwindcss').Config} */
const tokenColor = (token) => `rgb(var(--color-${token}) / <alpha-value>)`;

export default {
  darkMode: 'class',
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        canvas: tokenColor('canvas'),
        panel: tokenColor('panel'),
        surface: tokenColor('surface'),
        border: tokenColor('border'),
        primary: tokenColor('primary'),
        muted: tokenColor('muted'),
        foreground: tokenColor('foreground'),
      },
      boxShadow: {
        panel: '0 0 0 1px rgb(var(--color-border) / .65)',
      },
    },
  },
  plugins: [],
};
