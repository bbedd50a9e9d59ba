import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { visionAssets } from './visionAssets';

export default defineConfig({
  plugins: [react(), visionAssets()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Module preload polyfill would be an inline script without a stable hash.
    modulePreload: { polyfill: false },
  },
  // The hand-landmark worker is a module worker that loads the vision runtime with import().
  worker: { format: 'es' },
  define: {
    'import.meta.env.API_GRAPHQL_URL': JSON.stringify(process.env.API_GRAPHQL_URL ?? 'http://127.0.0.1:4000/graphql'),
    'import.meta.env.ADMIN_SITE_URL': JSON.stringify(process.env.ADMIN_SITE_URL ?? 'http://127.0.0.1:4000/admin'),
    'import.meta.env.HAND_DETECTION_ZONE': JSON.stringify(process.env.HAND_DETECTION_ZONE ?? '0.2,0.3,0.6,0.4'),
  },
  server: { port: 3000, strictPort: true },
  test: {
    environment: 'happy-dom',
  },
});
