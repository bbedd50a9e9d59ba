// Module worker used to check that workers load from the packed archive.
import { double } from './worker-dep.js';

self.onmessage = (event) => {
  self.postMessage({ doubled: double(event.data), module: true });
};
