import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['test/**/*.test.ts', 'src/**/*.test.ts'],
    setupFiles: ['test/setup.ts'],
    environment: 'node',
    // Each file starts its own server on a free port with its own data folder.
    pool: 'forks',
    maxWorkers: 2,
    testTimeout: 20_000,
    // Starting a server (password hashing, seeding) takes seconds on a busy machine.
    hookTimeout: 60_000,
  },
});
