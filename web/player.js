// The player's WebAssembly module in a page: loads it with its system
// interface, and drives one show through the module's entry points — the
// canvas (WebGL, with the fit / integer / stretch scaling), the sound (an
// AudioWorklet, whose position is the show's clock), the keys and the
// screenshot downloads.
import { Wasi } from './wasi.js';

const STEP = { FRAME: 0, WAITING: 1, ENDED: 2 };
const RATE = 44100;
const SOUND_CHUNK = 8192; // frames taken from the module at most per animation frame

export class KalvPlayer {
  static async load(url, onDownload) {
    const p = new KalvPlayer();
    p.wasi = new Wasi();
    p.onDownload = onDownload;
    const imports = {
      wasi_snapshot_preview1: p.wasi.imports,
      kalv: {
        milliseconds: () => p.clockMs() >>> 0,
        download: (ptr, size, name) => p.download(ptr, size, name),
      },
    };
    const { instance } = await WebAssembly.instantiateStreaming(fetch(url), imports);
    p.x = instance.exports;
    p.wasi.memory = p.x.memory;
    if (p.x._initialize) p.x._initialize();
    p.session = p.x.kalv_page_new();
    return p;
  }

  // --- Texts and bytes across the boundary --------------------------------
  text(ptr) {
    if (!ptr) return null;
    const b = new Uint8Array(this.x.memory.buffer, ptr);
    return new TextDecoder().decode(b.subarray(0, b.indexOf(0)));
  }
  withBytes(bytes, f) {
    const ptr = this.x.kalv_alloc(Math.max(1, bytes.length));
    new Uint8Array(this.x.memory.buffer, ptr, bytes.length).set(bytes);
    try {
      return f(ptr, bytes.length);
    } finally {
      this.x.kalv_free(ptr);
    }
  }
  withText(s, f) {
    return this.withBytes(new TextEncoder().encode(s + '\0'), (ptr) => f(ptr));
  }

  // --- The description -----------------------------------------------------
  // A file the show may name (a music pack, a runtime file): the player
  // looks for them in its own folder, the root of the in-memory file system.
  addFile(name, bytes) {
    this.wasi.fs.writeFile('/' + name, bytes);
  }
  // A dropped or fetched file's bytes, or none for the default intro. Returns
  // null, or why the file cannot be played.
  loadDemo(bytes, name = 'demo.kalv') {
    if (bytes && bytes.length) this.addFile(name, bytes);
    return this.withText(name, (namePtr) =>
      this.withBytes(bytes || new Uint8Array(0), (ptr, len) => this.text(this.x.kalv_load(this.session, ptr, len, namePtr))),
    );
  }
  // The drawing screen's size, or 0 x 0 for the description's.
  setSize(w, h) {
    this.x.kalv_size(this.session, w, h);
  }
  setParams(params) {
    const s = screen;
    this.withText(params.join('\n'), (ptr) => this.x.kalv_params(this.session, ptr, s.width, s.height, 60));
  }
  info() {
    return this.text(this.x.kalv_info(this.session));
  }
  title() {
    return this.text(this.x.kalv_title(this.session));
  }
  setupOpen() {
    const t = this.text(this.x.kalv_setup_open(this.session));
    return t ? JSON.parse(t) : null;
  }
  setupClick(event, selected) {
    return JSON.parse(this.text(this.x.kalv_setup_click(this.session, event, selected)));
  }

  // --- The show ------------------------------------------------------------
  async start(canvas, scaling) {
    this.canvas = canvas;
    this.scaling = scaling;
    this.frames = 0;
    this.stepMs = 0;
    this.underruns = 0;
    this.played = 0;
    this.paused = false;
    this.ended = false;
    await this.openSound();
    this.clockBase = this.sound ? this.sound.context.currentTime : performance.now() / 1000;
    this.clockFrozen = null;
    const code = this.x.kalv_start(this.session);
    if (code >= 0) {
      this.ended = true;
      this.closeSound();
      return code;
    }
    this.setUpCanvas();
    return -1;
  }

  // The show's clock in milliseconds: the sound's position while sound
  // plays, else the page's own time.
  clockMs() {
    if (this.clockFrozen !== null && this.clockFrozen !== undefined) return this.clockFrozen;
    const now = this.sound ? this.sound.context.currentTime : performance.now() / 1000;
    return Math.floor((now - (this.clockBase || 0)) * 1000);
  }

  // One animation frame: runs a step, draws a new frame, feeds the sound.
  // Returns false once the show has ended.
  step() {
    if (this.ended) return false;
    if (this.paused) return true;
    const t0 = performance.now();
    const step = this.x.kalv_frame(this.session);
    this.stepMs += performance.now() - t0;
    if (step === STEP.FRAME) {
      ++this.frames;
      this.draw();
    }
    this.feedSound();
    if (step === STEP.ENDED) this.end();
    return !this.ended;
  }

  setPaused(on) {
    if (this.ended || on === this.paused) return;
    this.paused = on;
    if (on) {
      this.clockFrozen = this.clockMs();
      this.x.kalv_release_keys(this.session);
      if (this.sound) this.sound.context.suspend();
    } else {
      const frozen = this.clockFrozen;
      this.clockFrozen = null;
      const now = this.sound ? this.sound.context.currentTime : performance.now() / 1000;
      this.clockBase = now - frozen / 1000;
      if (this.sound) this.sound.context.resume();
    }
  }

  end() {
    if (this.ended) return 0;
    this.ended = true;
    const code = this.x.kalv_end(this.session);
    this.closeSound();
    return code;
  }

  key(code, held) {
    if (!this.ended && !this.paused) this.x.kalv_key(this.session, code, held ? 1 : 0);
  }
  releaseKeys() {
    if (!this.ended) this.x.kalv_release_keys(this.session);
  }

  // --- The screenshot --------------------------------------------------------
  download(ptr, size, namePtr) {
    const png = new Uint8Array(this.x.memory.buffer, ptr, size).slice();
    const name = this.text(namePtr);
    // The frame on the canvas is the one grabbed: the show waits meanwhile.
    const frame = this.framePixels();
    if (this.onDownload) this.onDownload({ name, png, frame });
  }
  framePixels() {
    const ptr = this.x.kalv_frame_pixels(this.session);
    const w = this.x.kalv_frame_width(this.session);
    const h = this.x.kalv_frame_height(this.session);
    if (!ptr || w <= 0 || h <= 0) return null;
    return { width: w, height: h, pixels: new Uint32Array(this.x.memory.buffer, ptr, w * h).slice() };
  }

  // --- Sound ---------------------------------------------------------------
  async openSound() {
    if (this.sound) return;
    try {
      const context = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
      await context.audioWorklet.addModule(new URL('./sound-worklet.js', import.meta.url));
      const node = new AudioWorkletNode(context, 'kalv-sound', { outputChannelCount: [2] });
      node.connect(context.destination);
      node.port.onmessage = (e) => {
        this.played = e.data.played;
        this.underruns = e.data.underruns;
        if (!this.ended) this.x.kalv_sound_played(this.session, this.played);
      };
      await context.resume();
      this.sound = { context, node, buffer: 0 };
      this.sound.buffer = this.x.kalv_alloc(SOUND_CHUNK * 4);
    } catch (e) {
      console.warn('kalv: no sound in this page:', e);
      this.sound = null;
    }
  }
  feedSound() {
    if (!this.sound || this.ended) return;
    const n = this.x.kalv_sound_take(this.session, this.sound.buffer, SOUND_CHUNK);
    if (n === 0) return;
    const src = new Int16Array(this.x.memory.buffer, this.sound.buffer, n * 2);
    const chunk = new Float32Array(n * 2);
    for (let i = 0; i < n * 2; ++i) chunk[i] = src[i] / 32768;
    this.sound.node.port.postMessage(chunk, [chunk.buffer]);
  }
  closeSound() {
    if (!this.sound) return;
    this.sound.node.port.postMessage('stop');
    this.x.kalv_free(this.sound.buffer);
    const { context } = this.sound;
    this.sound = null;
    this.clockFrozen = null;
    setTimeout(() => context.close(), 200);
  }

  // --- The canvas ------------------------------------------------------------
  setUpCanvas() {
    if (this.gl) return;
    const gl = this.canvas.getContext('webgl2', { antialias: false, preserveDrawingBuffer: true });
    this.gl = gl;
    const shader = (type, src) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, src);
      gl.compileShader(s);
      return s;
    };
    const prog = gl.createProgram();
    gl.attachShader(prog, shader(gl.VERTEX_SHADER, `#version 300 es
      in vec2 p; out vec2 uv;
      void main() { uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }`));
    // The module's pixels are 0x00RRGGBB words: bytes B, G, R, 0.
    gl.attachShader(prog, shader(gl.FRAGMENT_SHADER, `#version 300 es
      precision mediump float; uniform sampler2D t; in vec2 uv; out vec4 c;
      void main() { c = vec4(texture(t, uv).bgr, 1.0); }`));
    gl.linkProgram(prog);
    gl.useProgram(prog);
    const buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const loc = gl.getAttribLocation(prog, 'p');
    gl.enableVertexAttribArray(loc);
    gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
    this.texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, this.texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  }

  draw() {
    const gl = this.gl;
    const ptr = this.x.kalv_frame_pixels(this.session);
    const w = this.x.kalv_frame_width(this.session);
    const h = this.x.kalv_frame_height(this.session);
    if (!gl || !ptr || w <= 0 || h <= 0) return;
    const c = this.canvas;
    const cw = Math.max(1, Math.round(c.clientWidth * devicePixelRatio));
    const ch = Math.max(1, Math.round(c.clientHeight * devicePixelRatio));
    if (c.width !== cw || c.height !== ch) {
      c.width = cw;
      c.height = ch;
    }
    let vw = cw;
    let vh = ch;
    if (this.scaling !== 'stretch') {
      let s = Math.min(cw / w, ch / h);
      if (this.scaling === 'integer') s = Math.max(1, Math.floor(s));
      vw = Math.round(w * s);
      vh = Math.round(h * s);
    }
    const filter = this.scaling === 'integer' ? gl.NEAREST : gl.LINEAR;
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.viewport(0, 0, cw, ch);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.viewport(Math.floor((cw - vw) / 2), Math.floor((ch - vh) / 2), vw, vh);
    const pixels = new Uint8Array(this.x.memory.buffer, ptr, w * h * 4);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  setScaling(s) {
    this.scaling = s;
  }
}
