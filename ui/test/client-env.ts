import type { Environment } from 'vitest/environments';

// Plain Node globals, but modules are compiled for the client so `$effect` runs in tests.
export default <Environment>{
  name: 'node-client',
  viteEnvironment: 'client',
  setup() {
    return { teardown() {} };
  },
};
