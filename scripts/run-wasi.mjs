// Runs a WASI command (build-web/kalv.wasm) under node's WASI:
//   node --no-warnings scripts/run-wasi.mjs PROGRAM.wasm ARGS...
// The whole file system is reachable as it is, and the program starts in the
// current folder (PWD), so paths mean what they mean to a native program.
// The exit code is the program's.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
if (!program) {
  process.stderr.write('usage: run-wasi.mjs PROGRAM.wasm ARGS...\n');
  process.exit(2);
}
const wasi = new WASI({
  version: 'preview1',
  args: [program, ...args],
  env: { ...process.env, PWD: process.cwd() },
  preopens: { '/': '/' },
  returnOnExit: true,
});
// Every system call goes through a plain JavaScript function: node 20 calling
// its WASI functions straight from WebAssembly crashes (a segmentation fault
// as the program ends) once the program has written files.
const imports = wasi.getImportObject();
for (const table of Object.values(imports)) {
  for (const [name, call] of Object.entries(table)) table[name] = (...args) => call(...args);
}
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, imports);
process.exitCode = wasi.start(instance);
