// Resident memory of a running kiosk: the host process and the engine's
// processes it started (web, network, and whatever else runs below it), read
// from /proc.
import { readdirSync, readFileSync } from 'node:fs';

/** VmRSS of `pid` in MiB, 0 when it has gone. */
function rssMiB(pid) {
  try {
    const kB = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return kB ? Number(kB[1]) / 1024 : 0;
  } catch {
    return 0;
  }
}

const ARENA = 64 * 1024 * 1024;

/**
 * The private memory of `pid` in MiB (pages no other process maps, so not the
 * shared libraries), by where it lies: `arenas` in the C allocator's
 * per-thread arenas (anonymous, 64 MiB-aligned regions), `heap` in its main
 * heap, `files` in mapped files, `other` in any other anonymous mapping (the
 * engine's own allocator, script heap, large buffers). All 0 when it has gone.
 */
function privateParts(pid) {
  const parts = { total: 0, arenas: 0, heap: 0, files: 0, other: 0 };
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, 'utf8');
  } catch {
    return parts;
  }
  let kind = 'other';
  for (const line of text.split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const [, from, to, perms, name] = head;
      const start = parseInt(from, 16);
      kind =
        name === '[heap]' ? 'heap'
        : name ? 'files'
        : perms === 'rw-p' && start % ARENA === 0 && parseInt(to, 16) - start <= ARENA ? 'arenas'
        : 'other';
      continue;
    }
    const own = /^Private_(?:Clean|Dirty):\s+(\d+) kB/.exec(line);
    if (own) parts[kind] += Number(own[1]) / 1024;
  }
  parts.total = parts.arenas + parts.heap + parts.files + parts.other;
  return parts;
}

/** Every process's parent, by pid, with its name. */
function processTable() {
  const table = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      table.push({ pid: Number(entry), parent, name });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

/** The kind a process below the host counts as: web, network, or other. */
const kindOf = (name) => (name.startsWith('WebKitWebProc') ? 'web' : name.startsWith('WebKitNetwork') ? 'network' : 'other');

/**
 * Resident memory in MiB of the kiosk whose host process is `hostPid`: the
 * host, its web and network processes and any other process below it
 * (sandbox helpers), and their total; `webPrivate` is the web process's
 * own share (its resident memory less the libraries it shares) and
 * `webParts` where that lies.
 */
export function kioskMemory(hostPid) {
  const table = processTable();
  const memory = { host: rssMiB(hostPid), web: 0, network: 0, other: 0, webPrivate: 0, webParts: null };
  const below = [hostPid];
  while (below.length) {
    const parent = below.pop();
    for (const p of table) {
      if (p.parent !== parent) continue;
      const kind = kindOf(p.name);
      memory[kind] += rssMiB(p.pid);
      if (kind === 'web') {
        const parts = privateParts(p.pid);
        memory.webPrivate += parts.total;
        memory.webParts = parts;
      }
      below.push(p.pid);
    }
  }
  memory.total = memory.host + memory.web + memory.network + memory.other;
  return memory;
}
