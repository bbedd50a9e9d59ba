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
 * (sandbox helpers), and their total.
 */
export function kioskMemory(hostPid) {
  const table = processTable();
  const memory = { host: rssMiB(hostPid), web: 0, network: 0, other: 0 };
  const below = [hostPid];
  while (below.length) {
    const parent = below.pop();
    for (const p of table) {
      if (p.parent !== parent) continue;
      memory[kindOf(p.name)] += rssMiB(p.pid);
      below.push(p.pid);
    }
  }
  memory.total = memory.host + memory.web + memory.network + memory.other;
  return memory;
}
