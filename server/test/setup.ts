import { afterAll } from 'vitest';
import { removeTempDataDirs } from './helpers.ts';

afterAll(removeTempDataDirs);
