#!/usr/bin/env bash
# Measures how close kalv plays PSID tunes to a reference player: renders
# each TUNE with kalv and with Debian's sidplayfp (installed with apt-get
# when missing) and prints the pitch-over-time agreement of the two, 0 to 1
# (tools/sid_compare: per-frame chroma correlation). The same tune on the
# reference's two SID models scores about 0.97, unrelated music about 0.2.
#   bash scripts/compare-sid.sh [--seconds=S] [--song=N] [--model=6581|8580] [--models] TUNE...
# --models compares the reference's 6581 with its 8580 instead of kalv (how
# much the chip alone changes the tune). KALV and SID_COMPARE name the
# programs (default: build/kalv and build/tools/sid_compare).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kalv=${KALV:-$root/build/kalv}
compare=${SID_COMPARE:-$root/build/tools/sid_compare}
seconds=30
song=
model=6581
models=0
tunes=()
for arg in "$@"; do
  case "$arg" in
    --seconds=*) seconds=${arg#--seconds=} ;;
    --song=*) song=${arg#--song=} ;;
    --model=6581 | --model=8580) model=${arg#--model=} ;;
    --models) models=1 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare-sid: unknown option $arg" >&2; exit 2 ;;
    *) tunes+=("$arg") ;;
  esac
done
if [ ${#tunes[@]} -eq 0 ]; then
  echo "usage: compare-sid.sh [--seconds=S] [--song=N] [--model=6581|8580] [--models] TUNE..." >&2
  exit 2
fi
case "$seconds" in '' | *[!0-9]*) echo "compare-sid: --seconds needs a whole number" >&2; exit 2 ;; esac
case "$song" in *[!0-9]*) echo "compare-sid: --song needs a number" >&2; exit 2 ;; esac
for program in "$kalv" "$compare"; do
  if [ ! -x "$program" ]; then
    echo "compare-sid: $program is missing: build first (bash scripts/build.sh build)" >&2
    exit 1
  fi
done
if ! command -v sidplayfp >/dev/null; then
  echo "compare-sid: installing the reference player sidplayfp" >&2
  sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y sidplayfp >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# reference MODEL OUT TUNE: sidplayfp's render, mono 16-bit at 44.1 kHz.
reference() {
  local chip=-mof
  [ "$1" = 8580 ] && chip=-mnf
  local track=()
  [ -n "$song" ] && track=("-o$song")
  sidplayfp -q -f44100 -m "$chip" "${track[@]}" -t"$seconds" -w"$2" "$3" >/dev/null 2>&1 </dev/null
}

status=0
for tune in "${tunes[@]}"; do
  if [ ! -f "$tune" ]; then
    echo "compare-sid: $tune: no such file" >&2
    status=1
    continue
  fi
  rm -f "$work"/*.wav
  if ! reference "$model" "$work/reference.wav" "$tune" || [ ! -s "$work/reference.wav" ]; then
    echo "compare-sid: $tune: sidplayfp did not render it" >&2
    status=1
    continue
  fi
  if [ "$models" = 1 ]; then
    reference 8580 "$work/other.wav" "$tune"
    label="6581/8580"
  else
    args=("--play-sid=$tune" "--wav=$work/other.wav" "--seconds=$seconds")
    [ -n "$song" ] && args+=("--song=$song")
    if ! "$kalv" "${args[@]}" >/dev/null 2>"$work/kalv.err"; then
      echo "compare-sid: $tune: kalv did not play it: $(head -n 1 "$work/kalv.err")" >&2
      status=1
      continue
    fi
    label="kalv/$model"
  fi
  score=$("$compare" "$work/reference.wav" "$work/other.wav") || { status=1; continue; }
  printf '%s  %s  agreement=%s\n' "$tune" "$label" "$score"
done
exit $status
