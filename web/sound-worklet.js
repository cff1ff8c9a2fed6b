// Plays the show's sound: chunks of interleaved stereo floats posted by the
// page, in order. Reports how many frames it has played and how often it
// ran dry while the show was playing (an underrun), a few times a second.
class KalvSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.at = 0; // read position in chunks[0], in samples
    this.played = 0;
    this.underruns = 0;
    this.playing = false; // between the first chunk and "stop"
    this.sinceReport = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'stop') {
        this.playing = false;
        this.chunks = [];
        this.at = 0;
      } else {
        this.chunks.push(e.data);
        this.playing = true;
      }
    };
  }
  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let i = 0;
    while (i < left.length && this.chunks.length) {
      const c = this.chunks[0];
      left[i] = c[this.at];
      (right || left)[i] = c[this.at + 1];
      this.at += 2;
      ++i;
      if (this.at >= c.length) {
        this.chunks.shift();
        this.at = 0;
      }
    }
    this.played += i;
    if (i < left.length) {
      left.fill(0, i);
      if (right) right.fill(0, i);
      if (this.playing) ++this.underruns;
    }
    if (++this.sinceReport >= 32) {
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, underruns: this.underruns });
    }
    return true;
  }
}
registerProcessor('kalv-sound', KalvSound);
