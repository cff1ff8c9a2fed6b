// The page: what to play (a dropped or chosen file, ?demo=URL, else the
// default intro), the click that starts it (sound needs a gesture), the
// setup form when the description asks for one, the bar, the keys and the
// animation frames that run the show.
import { KalvPlayer } from './player.js';
import { scanCodes } from './keys.js';

const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const state = {
  player: null,
  bytes: null, // the description's file, null for the default intro
  name: 'default intro',
  running: false,
  // For tests and the curious: frames drawn, frames/s, time inside the
  // module per frame, screenshots offered, sound underruns.
  stats: { frames: 0, fps: 0, msPerFrame: 0, underruns: 0, ended: false, exitCode: null },
  downloads: [],
};
window.kalvPage = state;

function status(text) {
  $('status').textContent = text;
}

// A screenshot offered as a PNG download.
function offerDownload(shot) {
  state.downloads.push(shot);
  const url = URL.createObjectURL(new Blob([shot.png], { type: 'image/png' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = shot.name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// The switches the page passes: ?args=-@,-W,800 and the like.
function switches() {
  const args = params.get('args');
  return args ? args.split(',') : [];
}

function describe() {
  const p = state.player;
  const size = /^(\d+)x(\d+)$/.exec(params.get('size') || '');
  p.setSize(size ? +size[1] : 0, size ? +size[2] : 0);
  p.setParams(switches());
  $('title').textContent = p.title() || state.name;
  $('info-text').textContent = p.info();
  document.title = `kalv – ${p.title() || state.name}`;
}

async function choose(bytes, name) {
  const p = state.player;
  if (state.running) stop();
  const problem = p.loadDemo(bytes, name);
  if (problem) {
    status(problem);
    return false;
  }
  state.bytes = bytes;
  state.name = name;
  describe();
  $('start').hidden = false;
  $('start').textContent = `Click to start: ${$('title').textContent}`;
  status('');
  return true;
}

// The setup form: the module's rules answer every click with the state to
// show; Start, Cancel and the close box end it.
function runSetupForm(form) {
  const p = state.player;
  return new Promise((resolve) => {
    const size = $('setup-size');
    size.replaceChildren(...form.items.map((text, i) => new Option(text, i)));
    const show = (v) => {
      size.selectedIndex = v.selected;
      $('setup-windowed').checked = v.windowed;
      $('setup-low').checked = v.lowQuality;
      $('setup-low').disabled = !v.lowQualityEnabled;
    };
    show(form.view);
    $('setup').querySelector('legend').firstChild.textContent = form.title || 'Setup';
    const click = (event) => show(p.setupClick(event, size.selectedIndex));
    const finish = (event) => {
      p.setupClick(event, size.selectedIndex);
      $('setup').hidden = true;
      for (const [id, f] of handlers) $(id).removeEventListener(f[0], f[1]);
      resolve(event);
    };
    const handlers = [
      ['setup-windowed', ['click', () => click(1)]],
      ['setup-low', ['click', () => click(2)]],
      ['setup-size', ['change', () => click(3)]],
      ['setup-cancel', ['click', () => finish(4)]],
      ['setup-start', ['click', (e) => (e.preventDefault(), finish(5))]],
      ['setup-close', ['click', () => finish(0)]],
    ];
    for (const [id, f] of handlers) $(id).addEventListener(f[0], f[1]);
    $('setup').hidden = false;
  });
}

async function start() {
  const p = state.player;
  $('start').hidden = true;
  $('drop-hint').hidden = true;
  // The description (with the page's switches) is read afresh for each run.
  p.loadDemo(state.bytes, state.name);
  describe();
  const form = p.setupOpen();
  if (form) await runSetupForm(form);
  const code = await p.start($('screen'), $('scaling').value);
  if (code >= 0) {
    state.stats.ended = true;
    state.stats.exitCode = code;
    status(code === 0 ? 'The show ended before it began.' : `The show could not start (code ${code}).`);
    $('start').hidden = false;
    return;
  }
  state.running = true;
  state.stats.ended = false;
  $('play').disabled = false;
  $('restart').disabled = false;
  $('play').textContent = 'Pause';
  requestAnimationFrame(frame);
}

function stop() {
  if (!state.running) return;
  state.running = false;
  state.stats.exitCode = state.player.end();
  state.stats.ended = true;
}

let fpsSince = 0;
let fpsFrames = 0;
function frame(now) {
  if (!state.running) return;
  const p = state.player;
  const going = p.step();
  state.stats.frames = p.frames;
  state.stats.underruns = p.underruns;
  state.stats.msPerFrame = p.frames ? p.stepMs / p.frames : 0;
  if (!fpsSince) fpsSince = now;
  if (now - fpsSince >= 1000) {
    state.stats.fps = ((p.frames - fpsFrames) * 1000) / (now - fpsSince);
    fpsFrames = p.frames;
    fpsSince = now;
    status(`${state.stats.fps.toFixed(1)} frames/s, ${state.stats.msPerFrame.toFixed(2)} ms a frame`);
  }
  if (going) {
    requestAnimationFrame(frame);
    return;
  }
  state.running = false;
  state.stats.ended = true;
  state.stats.exitCode = 0;
  $('play').disabled = true;
  status('The show has ended.');
  $('start').hidden = false;
  $('start').textContent = 'Click to play again';
}

function keyHandler(held) {
  return (e) => {
    const code = scanCodes[e.code];
    if (!state.running || code === undefined || (e.target.closest && e.target.closest('form, select, input'))) return;
    // The show's keys are the show's: no browser shortcut for them.
    e.preventDefault();
    if (!e.repeat || held) state.player.key(code, held);
  };
}

async function toggleFullscreen() {
  const stage = $('stage');
  if (document.fullscreenElement) {
    await document.exitFullscreen();
    return;
  }
  await stage.requestFullscreen();
  // Escape then reaches the show instead of leaving full screen.
  if (navigator.keyboard && navigator.keyboard.lock) {
    try {
      await navigator.keyboard.lock();
    } catch (e) {
      console.warn('kalv: no keyboard lock:', e);
    }
  }
}

// Several files may be dropped together: the description (the .kalv file,
// else the first) and the files it names, which go into the player's folder.
async function dropped(files) {
  const list = [...files];
  const demo = list.find((f) => /\.kalv$/i.test(f.name)) || list[0];
  for (const f of list) {
    if (f !== demo) state.player.addFile(f.name, new Uint8Array(await f.arrayBuffer()));
  }
  await choose(new Uint8Array(await demo.arrayBuffer()), demo.name);
}

async function main() {
  state.player = await KalvPlayer.load(new URL('./kalv-page.wasm', import.meta.url), offerDownload);
  const demo = params.get('demo');
  if (demo) {
    try {
      const r = await fetch(demo);
      if (!r.ok) throw new Error(`${r.status} ${r.statusText}`);
      await choose(new Uint8Array(await r.arrayBuffer()), decodeURIComponent(demo.split('/').pop() || 'demo.kalv'));
    } catch (e) {
      status(`Cannot fetch ${demo}: ${e.message}`);
      await choose(null, 'default intro');
    }
  } else {
    await choose(null, 'default intro');
  }
  $('start').addEventListener('click', start);
  $('play').addEventListener('click', () => {
    const p = state.player;
    p.setPaused(!p.paused);
    $('play').textContent = p.paused ? 'Play' : 'Pause';
  });
  $('restart').addEventListener('click', () => {
    stop();
    start();
  });
  $('scaling').value = params.get('scale') || 'fit';
  $('scaling').addEventListener('change', () => state.player.setScaling($('scaling').value));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('file').addEventListener('change', (e) => e.target.files.length && dropped(e.target.files));
  const stage = $('stage');
  stage.addEventListener('dragover', (e) => {
    e.preventDefault();
    stage.classList.add('dragging');
  });
  stage.addEventListener('dragleave', () => stage.classList.remove('dragging'));
  stage.addEventListener('drop', (e) => {
    e.preventDefault();
    stage.classList.remove('dragging');
    if (e.dataTransfer.files.length) dropped(e.dataTransfer.files);
  });
  addEventListener('keydown', keyHandler(true));
  addEventListener('keyup', keyHandler(false));
  addEventListener('blur', () => state.running && state.player.releaseKeys());
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });
  state.ready = true;
}

main().catch((e) => {
  status(`The player could not load: ${e.message}`);
  console.error(e);
});
