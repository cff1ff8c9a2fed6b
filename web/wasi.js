// The WASI system interface the player's WebAssembly module is built
// against, for a page: the standard streams go to the console, files live in
// an in-memory file system (music packs' tune files, resources named by
// file, dropped files), the clocks are the page's, and nothing ever blocks.

const ERRNO = { SUCCESS: 0, BADF: 8, EXIST: 20, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54, NOTEMPTY: 55 };
const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const FDFLAGS_APPEND = 1;

// Directories are Maps of name -> node; files hold their bytes and length.
class MemoryFileSystem {
  constructor() {
    this.root = { dir: new Map() };
    for (const d of ['tmp', 'home']) this.root.dir.set(d, { dir: new Map() });
  }
  split(path) {
    return path.split('/').filter((p) => p !== '' && p !== '.');
  }
  lookup(path, from = this.root) {
    let node = from;
    for (const part of this.split(path)) {
      if (!node.dir) return null;
      if (part === '..') continue;
      node = node.dir.get(part);
      if (!node) return null;
    }
    return node;
  }
  parent(path, from = this.root) {
    const parts = this.split(path);
    const name = parts.pop();
    const dir = this.lookup(parts.join('/'), from);
    return dir && dir.dir ? { dir, name } : null;
  }
  writeFile(path, bytes) {
    const parts = this.split(path);
    let node = this.root;
    for (const part of parts.slice(0, -1)) {
      if (!node.dir.has(part)) node.dir.set(part, { dir: new Map() });
      node = node.dir.get(part);
    }
    node.dir.set(parts[parts.length - 1], { data: new Uint8Array(bytes), size: bytes.length });
  }
}

export class Wasi {
  constructor({ env = {}, fs = new MemoryFileSystem(), onExit = () => {} } = {}) {
    this.fs = fs;
    this.env = Object.entries({ TMPDIR: '/tmp', HOME: '/home', ...env }).map(([k, v]) => `${k}=${v}`);
    this.onExit = onExit;
    this.memory = null;
    this.lines = ['', '', ''];
    // fd 3 is the root folder, handed to the module as its one preopen.
    this.fds = new Map([[3, { node: fs.root, pos: 0, preopen: '/' }]]);
    this.nextFd = 4;
    this.imports = new Proxy(this.calls(), {
      get: (target, name) => target[name] || (() => ERRNO.NOSYS),
    });
  }

  view() {
    return new DataView(this.memory.buffer);
  }
  bytes(ptr, len) {
    return new Uint8Array(this.memory.buffer, ptr, len);
  }
  text(ptr, len) {
    return new TextDecoder().decode(this.bytes(ptr, len));
  }
  console(fd, bytes) {
    this.lines[fd] += new TextDecoder().decode(bytes);
    let at;
    while ((at = this.lines[fd].indexOf('\n')) >= 0) {
      const line = this.lines[fd].slice(0, at);
      this.lines[fd] = this.lines[fd].slice(at + 1);
      (fd === 2 ? console.warn : console.log)(line);
    }
  }
  iovecs(ptr, count) {
    const v = this.view();
    const out = [];
    for (let i = 0; i < count; ++i) out.push([v.getUint32(ptr + i * 8, true), v.getUint32(ptr + i * 8 + 4, true)]);
    return out;
  }
  writeStrings(list, ptrs, buf) {
    const v = this.view();
    const enc = new TextEncoder();
    for (const s of list) {
      v.setUint32(ptrs, buf, true);
      ptrs += 4;
      const b = enc.encode(s + '\0');
      this.bytes(buf, b.length).set(b);
      buf += b.length;
    }
    return ERRNO.SUCCESS;
  }
  sizes(list, countPtr, sizePtr) {
    const v = this.view();
    v.setUint32(countPtr, list.length, true);
    v.setUint32(sizePtr, list.reduce((n, s) => n + new TextEncoder().encode(s).length + 1, 0), true);
    return ERRNO.SUCCESS;
  }
  stat(node, ptr) {
    const v = this.view();
    for (let i = 0; i < 64; i += 4) v.setUint32(ptr + i, 0, true);
    v.setUint8(ptr + 16, node.dir ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE);
    v.setBigUint64(ptr + 24, 1n, true);
    v.setBigUint64(ptr + 32, BigInt(node.dir ? 0 : node.size), true);
    return ERRNO.SUCCESS;
  }
  grow(node, size) {
    if (size <= node.data.length) return;
    const data = new Uint8Array(Math.max(size, node.data.length * 2, 256));
    data.set(node.data.subarray(0, node.size));
    node.data = data;
  }

  calls() {
    const E = ERRNO;
    return {
      args_get: (argv, buf) => this.writeStrings(['kalv'], argv, buf),
      args_sizes_get: (c, s) => this.sizes(['kalv'], c, s),
      environ_get: (envp, buf) => this.writeStrings(this.env, envp, buf),
      environ_sizes_get: (c, s) => this.sizes(this.env, c, s),
      clock_res_get: (id, ptr) => {
        this.view().setBigUint64(ptr, 1000n, true);
        return E.SUCCESS;
      },
      clock_time_get: (id, precision, ptr) => {
        const ms = id === 0 ? Date.now() : performance.now();
        this.view().setBigUint64(ptr, BigInt(Math.round(ms * 1e6)), true);
        return E.SUCCESS;
      },
      random_get: (ptr, len) => {
        for (let at = 0; at < len; at += 65536) crypto.getRandomValues(this.bytes(ptr + at, Math.min(65536, len - at)));
        return E.SUCCESS;
      },
      proc_exit: (code) => {
        this.onExit(code);
        throw new Error(`kalv exited with code ${code}`);
      },
      sched_yield: () => E.SUCCESS,
      // Sleeps pass at once: a page never blocks.
      poll_oneoff: (inPtr, outPtr, count, eventsPtr) => {
        const v = this.view();
        for (let i = 0; i < count; ++i) {
          for (let b = 0; b < 32; b += 4) v.setUint32(outPtr + i * 32 + b, 0, true);
          v.setBigUint64(outPtr + i * 32, v.getBigUint64(inPtr + i * 48, true), true);
          v.setUint8(outPtr + i * 32 + 10, v.getUint8(inPtr + i * 48 + 8));
        }
        v.setUint32(eventsPtr, count, true);
        return E.SUCCESS;
      },
      fd_prestat_get: (fd, ptr) => {
        const f = this.fds.get(fd);
        if (!f || !f.preopen) return E.BADF;
        this.view().setUint32(ptr, 0, true);
        this.view().setUint32(ptr + 4, f.preopen.length, true);
        return E.SUCCESS;
      },
      fd_prestat_dir_name: (fd, ptr, len) => {
        const f = this.fds.get(fd);
        if (!f || !f.preopen) return E.BADF;
        this.bytes(ptr, len).set(new TextEncoder().encode(f.preopen).subarray(0, len));
        return E.SUCCESS;
      },
      fd_fdstat_get: (fd, ptr) => {
        const v = this.view();
        for (let i = 0; i < 24; i += 4) v.setUint32(ptr + i, 0, true);
        if (fd <= 2) {
          v.setUint8(ptr, FILETYPE.CHARACTER_DEVICE);
        } else {
          const f = this.fds.get(fd);
          if (!f) return E.BADF;
          v.setUint8(ptr, f.node.dir ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE);
        }
        v.setBigUint64(ptr + 8, 0xffffffffn, true);
        v.setBigUint64(ptr + 16, 0xffffffffn, true);
        return E.SUCCESS;
      },
      fd_fdstat_set_flags: () => E.SUCCESS,
      fd_filestat_get: (fd, ptr) => {
        const f = this.fds.get(fd);
        return f ? this.stat(f.node, ptr) : E.BADF;
      },
      path_filestat_get: (fd, flags, pathPtr, pathLen, ptr) => {
        const f = this.fds.get(fd);
        if (!f) return E.BADF;
        const node = this.fs.lookup(this.text(pathPtr, pathLen), f.node);
        return node ? this.stat(node, ptr) : E.NOENT;
      },
      path_open: (fd, dirflags, pathPtr, pathLen, oflags, rightsBase, rightsInh, fdflags, outPtr) => {
        const f = this.fds.get(fd);
        if (!f) return E.BADF;
        const path = this.text(pathPtr, pathLen);
        let node = this.fs.lookup(path, f.node);
        if (node && oflags & OFLAGS.EXCL && oflags & OFLAGS.CREAT) return E.EXIST;
        if (!node) {
          if (!(oflags & OFLAGS.CREAT)) return E.NOENT;
          const p = this.fs.parent(path, f.node);
          if (!p) return E.NOENT;
          node = { data: new Uint8Array(0), size: 0 };
          p.dir.dir.set(p.name, node);
        }
        if (oflags & OFLAGS.DIRECTORY && !node.dir) return E.NOTDIR;
        if (oflags & OFLAGS.TRUNC && !node.dir) node.size = 0;
        const n = this.nextFd++;
        this.fds.set(n, { node, pos: 0, append: (fdflags & FDFLAGS_APPEND) !== 0 });
        this.view().setUint32(outPtr, n, true);
        return E.SUCCESS;
      },
      fd_close: (fd) => (this.fds.delete(fd) ? E.SUCCESS : E.BADF),
      fd_sync: () => E.SUCCESS,
      fd_datasync: () => E.SUCCESS,
      fd_read: (fd, iovs, count, nreadPtr) => {
        const f = this.fds.get(fd);
        if (!f || f.node.dir) return fd === 0 ? (this.view().setUint32(nreadPtr, 0, true), E.SUCCESS) : E.BADF;
        let total = 0;
        for (const [ptr, len] of this.iovecs(iovs, count)) {
          const n = Math.max(0, Math.min(len, f.node.size - f.pos));
          this.bytes(ptr, n).set(f.node.data.subarray(f.pos, f.pos + n));
          f.pos += n;
          total += n;
          if (n < len) break;
        }
        this.view().setUint32(nreadPtr, total, true);
        return E.SUCCESS;
      },
      fd_pread: (fd, iovs, count, offset, nreadPtr) => {
        const f = this.fds.get(fd);
        if (!f || f.node.dir) return E.BADF;
        let pos = Number(offset);
        let total = 0;
        for (const [ptr, len] of this.iovecs(iovs, count)) {
          const n = Math.max(0, Math.min(len, f.node.size - pos));
          this.bytes(ptr, n).set(f.node.data.subarray(pos, pos + n));
          pos += n;
          total += n;
        }
        this.view().setUint32(nreadPtr, total, true);
        return E.SUCCESS;
      },
      fd_write: (fd, iovs, count, nwrittenPtr) => {
        let total = 0;
        const f = this.fds.get(fd);
        if (fd !== 1 && fd !== 2 && (!f || f.node.dir)) return E.BADF;
        for (const [ptr, len] of this.iovecs(iovs, count)) {
          const src = this.bytes(ptr, len);
          if (fd === 1 || fd === 2) {
            this.console(fd, src);
          } else {
            if (f.append) f.pos = f.node.size;
            this.grow(f.node, f.pos + len);
            f.node.data.set(src, f.pos);
            f.pos += len;
            f.node.size = Math.max(f.node.size, f.pos);
          }
          total += len;
        }
        this.view().setUint32(nwrittenPtr, total, true);
        return E.SUCCESS;
      },
      fd_seek: (fd, offset, whence, outPtr) => {
        const f = this.fds.get(fd);
        if (!f || f.node.dir) return E.BADF;
        const base = whence === 0 ? 0 : whence === 1 ? f.pos : f.node.size;
        const pos = base + Number(offset);
        if (pos < 0) return E.INVAL;
        f.pos = pos;
        this.view().setBigUint64(outPtr, BigInt(pos), true);
        return E.SUCCESS;
      },
      fd_tell: (fd, outPtr) => {
        const f = this.fds.get(fd);
        if (!f) return E.BADF;
        this.view().setBigUint64(outPtr, BigInt(f.pos), true);
        return E.SUCCESS;
      },
      fd_filestat_set_size: (fd, size) => {
        const f = this.fds.get(fd);
        if (!f || f.node.dir) return E.BADF;
        this.grow(f.node, Number(size));
        f.node.size = Number(size);
        return E.SUCCESS;
      },
      fd_readdir: (fd, buf, len, cookie, usedPtr) => {
        const f = this.fds.get(fd);
        if (!f || !f.node.dir) return E.NOTDIR;
        const v = this.view();
        let used = 0;
        const names = [...f.node.dir.keys()];
        for (let i = Number(cookie); i < names.length; ++i) {
          const name = new TextEncoder().encode(names[i]);
          const entry = new Uint8Array(24 + name.length);
          const ev = new DataView(entry.buffer);
          ev.setBigUint64(0, BigInt(i + 1), true);
          ev.setUint32(16, name.length, true);
          ev.setUint8(20, f.node.dir.get(names[i]).dir ? FILETYPE.DIRECTORY : FILETYPE.REGULAR_FILE);
          entry.set(name, 24);
          const n = Math.min(entry.length, len - used);
          this.bytes(buf + used, n).set(entry.subarray(0, n));
          used += n;
          if (used >= len) break;
        }
        v.setUint32(usedPtr, used, true);
        return E.SUCCESS;
      },
      path_create_directory: (fd, pathPtr, pathLen) => {
        const f = this.fds.get(fd);
        if (!f) return E.BADF;
        const path = this.text(pathPtr, pathLen);
        if (this.fs.lookup(path, f.node)) return E.EXIST;
        const p = this.fs.parent(path, f.node);
        if (!p) return E.NOENT;
        p.dir.dir.set(p.name, { dir: new Map() });
        return E.SUCCESS;
      },
      path_remove_directory: (fd, pathPtr, pathLen) => {
        const f = this.fds.get(fd);
        const p = f && this.fs.parent(this.text(pathPtr, pathLen), f.node);
        const node = p && p.dir.dir.get(p.name);
        if (!node) return E.NOENT;
        if (!node.dir) return E.NOTDIR;
        if (node.dir.size) return E.NOTEMPTY;
        p.dir.dir.delete(p.name);
        return E.SUCCESS;
      },
      path_unlink_file: (fd, pathPtr, pathLen) => {
        const f = this.fds.get(fd);
        const p = f && this.fs.parent(this.text(pathPtr, pathLen), f.node);
        const node = p && p.dir.dir.get(p.name);
        if (!node) return E.NOENT;
        if (node.dir) return E.ISDIR;
        p.dir.dir.delete(p.name);
        return E.SUCCESS;
      },
      path_rename: (fd, oldPtr, oldLen, newFd, newPtr, newLen) => {
        const a = this.fs.parent(this.text(oldPtr, oldLen), this.fds.get(fd)?.node);
        const b = this.fs.parent(this.text(newPtr, newLen), this.fds.get(newFd)?.node);
        const node = a && a.dir.dir.get(a.name);
        if (!node || !b) return E.NOENT;
        a.dir.dir.delete(a.name);
        b.dir.dir.set(b.name, node);
        return E.SUCCESS;
      },
      path_readlink: () => E.INVAL,
      path_symlink: () => E.NOSYS,
    };
  }
}

export { MemoryFileSystem };
