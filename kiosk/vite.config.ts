import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Module preload polyfill would be an inline script without a stable hash.
    modulePreload: { polyfill: false },
  },
  define: {
    'import.meta.env.API_GRAPHQL_URL': JSON.stringify(process.env.API_GRAPHQL_URL ?? 'http://127.0.0.1:4000/graphql'),
    'import.meta.env.ADMIN_SITE_URL': JSON.stringify(process.env.ADMIN_SITE_URL ?? 'http://127.0.0.1:4000/admin'),
  },
  server: { port: 3000, strictPort: true },
  test: {
    environment: 'happy-dom',
  },
});
