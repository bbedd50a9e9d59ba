#!/usr/bin/env bash
# Makes every sound the kiosk plays, under kiosk/public/sound/:
#   voice/<lang>/<prompt>.mp3   the 23 spoken prompts in the seven languages,
#                               read by espeak-ng from voice-prompts.tsv
#   Bgm_2.mp3, Bgm_3.mp3        looping music (standby; while the AI works)
#   ButtonClick.mp3, camera-shutter.mp3, countdown.mp3, countdown_5s.mp3,
#   Notification.mp3            effects
# Everything is synthesised here, nothing is downloaded. The output is
# committed; rerun only to change it. Usage: make-sounds.sh [voices|music|effects]...
set -euo pipefail
source "$(dirname "$0")/media-lib.sh"

need_tools espeak-ng:espeak-ng mecab:mecab sox:sox lame:lame ffmpeg:ffmpeg ffprobe:ffmpeg perl:perl
if [[ "$(echo 手 | mecab -F '%f[8]' -E '\n' 2>/dev/null)" != テ ]]; then
  echo "mecab has no dictionary: sudo apt-get install mecab-ipadic-utf8" >&2
  exit 1
fi

out="$public_dir/sound"
prompts_file="$assets_dir/voice-prompts.tsv"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
# sox: quiet, no dither, and noise from a fixed seed, so reruns give the same bytes.
export SOX_OPTS="-V1 -D -R"

languages=(ko en ja zh-CN zh-TW vi th)
prompts=(camera_raise_hand capture_start continue_tap_below count_1 count_2 count_3 count_4 count_5
  face_filter_processing fitting_completed fitting_in_progress home_press_start measure_input_guide
  measure_result_ready personal_color_analyzing personal_color_result_ready selection_choose_outfit
  selection_start_fitting standby_intro style_suggestion_generating style_suggestion_result_ready
  video_generating video_ready)

# ---------------------------------------------------------------- voices

# Words per minute for each espeak-ng voice: a little slower than the
# default so that shoppers in a noisy shop follow easily.
voice_rate() {
  case "$1" in
    cmn-latn-pinyin) echo 140 ;;
    *) echo 150 ;;
  esac
}

# Japanese is read by espeak-ng only as kana: mecab gives the reading of
# each word, and a Latin run needs a space after it to be read as a word.
to_kana() {
  mecab -F '%f[8]' -U '%m' -E '\n' | sed -E 's/([A-Za-z0-9]+)([^A-Za-z0-9 ]|$)/\1 \2/g'
}

# Loudness target of the prompts (integrated, EBU R128); a limiter keeps
# the few sharp peaks that would then clip below -1.5 dBFS (0.84).
voice_lufs=-19

# loudness WAV: integrated loudness in LUFS. The clip is measured three
# times over so that a one-word prompt still fills the 400 ms gate blocks.
loudness() {
  sox "$1" "$1" "$1" "$work/thrice.wav"
  ffmpeg -nostdin -hide_banner -i "$work/thrice.wav" -af ebur128 -f null - 2>&1 |
    awk '/Integrated loudness:/ { getline; print $2 }'
}

# speak VOICE TEXT MP3: the prompt as mono 22.05 kHz 48 kbps MP3, silence
# trimmed at both ends, brought to the common loudness.
speak() {
  local voice="$1" text="$2" mp3="$3" gain
  printf '%s' "$text" | espeak-ng -v "$voice" -s "$(voice_rate "$voice")" -w "$work/raw.wav"
  sox "$work/raw.wav" -r 22050 -c 1 -b 16 "$work/trim.wav" \
    silence 1 0.02 -45d reverse silence 1 0.02 -45d reverse pad 0.05 0.08
  gain="$(awk -v i="$(loudness "$work/trim.wav")" -v t="$voice_lufs" 'BEGIN { printf "%.2f", t - i }')"
  ffmpeg -nostdin -v error -y -i "$work/trim.wav" \
    -af "volume=${gain}dB,alimiter=limit=0.84:attack=2:release=40:level=disabled" \
    -ar 22050 -c:a pcm_s16le "$work/level.wav"
  lame --quiet --noreplaygain -m m -b 48 --resample 22.05 -q 2 "$work/level.wav" "$mp3"
}

make_voices() {
  local prompt lang voice text speech say made=0
  for lang in "${languages[@]}"; do mkdir -p "$out/voice/$lang"; done
  while IFS=$'\t' read -r prompt lang voice text speech; do
    [[ -z "$prompt" || "$prompt" == \#* || "$prompt" == prompt ]] && continue
    if [[ " ${languages[*]} " != *" $lang "* || " ${prompts[*]} " != *" $prompt "* ]]; then
      echo "$prompts_file: unknown language or prompt: $lang $prompt" >&2
      exit 1
    fi
    say="${speech:-$text}"
    if [[ "$voice" == ja ]]; then
      say="$(printf '%s\n' "$say" | to_kana)"
      if grep -qP '[\x{3400}-\x{4DBF}\x{4E00}-\x{9FFF}\x{F900}-\x{FAFF}]' <<<"$say"; then
        echo "$prompts_file: $lang $prompt still has kanji after mecab: $say" >&2
        echo "give its reading in kana in the speech column" >&2
        exit 1
      fi
    fi
    case "$lang" in ja | zh-CN | zh-TW) printf '%-6s %-30s %s\n' "$lang" "$prompt" "$say" ;; esac
    speak "$voice" "$say" "$out/voice/$lang/$prompt.mp3"
    made=$((made + 1))
  done <"$prompts_file"
  echo "voice prompts made: $made"
}

# ---------------------------------------------------------------- music

rate=44100

# Equal-tempered frequency of a MIDI note number.
hz() { awk -v n="$1" 'BEGIN { printf "%.4f", 440 * 2 ^ ((n - 69) / 12) }'; }

# note KIND START LENGTH MIDI VOLUME: one line of a score.
score=()
note() { score+=("$*"); }

# render_note KIND OFFSET LENGTH MIDI VOLUME OUT: one stereo float note,
# preceded by OFFSET seconds of silence.
render_note() {
  local kind="$1" offset="$2" len="$3" f lo hi
  f="$(hz "$4")"
  lo="$(awk -v f="$f" 'BEGIN { printf "%.4f", f * 0.9975 }')"
  hi="$(awk -v f="$f" 'BEGIN { printf "%.4f", f * 1.0025 }')"
  local o=(-r "$rate" -c 2 -b 32 -e floating-point "$6")
  case "$kind" in
    pad) # two detuned saws, one per side, softened; slow swell and release
      sox -n "${o[@]}" synth "$len" sawtooth "$lo" sawtooth "$hi" lowpass 700 lowpass 1100 \
        fade h 1.2 "$len" 1.6 vol "$5" pad "$offset" ;;
    bass)
      sox -n "${o[@]}" synth "$len" sine "$f" fade h 0.08 "$len" 0.8 vol "$5" pad "$offset" ;;
    bell) # sine with a quiet octave, struck and decaying
      sox -n "${o[@]}" synth "$len" sine "$f" sine "$(awk -v f="$f" 'BEGIN { print f * 2 }')" \
        remix 1v0.85,2v0.15 1v0.85,2v0.15 fade l 0.004 "$len" "$(awk -v l="$len" 'BEGIN { print l - 0.004 }')" \
        vol "$5" pad "$offset" ;;
    tick) # a brushed hi-hat: filtered noise, 40 ms
      sox -n "${o[@]}" synth "$len" whitenoise highpass 7000 fade l 0.001 "$len" "$(awk -v l="$len" 'BEGIN { print l - 0.001 }')" \
        vol "$5" pad "$offset" ;;
    *) echo "unknown note kind $kind" >&2; exit 1 ;;
  esac
}

# mix OUT IN...: sums the inputs at full level (sox -m would divide by
# their number) into a float WAV.
mix() {
  local target="$1" args=() f; shift
  if (($# == 1)); then
    sox "$1" -b 32 -e floating-point "$target"
    return
  fi
  for f in "$@"; do args+=(-v 1 "$f"); done
  sox -m "${args[@]}" -b 32 -e floating-point "$target"
}

# render_loop OUT LOOP_SECONDS BAR_SECONDS REVERB...: renders the score,
# adds reverb, and folds everything that sounds past the loop length back
# onto its start, so the file loops without a seam. Notes are mixed bar by
# bar to keep the temporary files small.
render_loop() {
  local out_mp3="$1" loop="$2" bar="$3"; shift 3
  local dir="$work/loop" i=0 line kind start len midi vol b offset
  rm -rf "$dir"; mkdir -p "$dir"
  for line in "${score[@]}"; do
    read -r kind start len midi vol <<<"$line"
    b="$(awk -v s="$start" -v b="$bar" 'BEGIN { printf "%d", (s + 1e-9) / b }')"
    offset="$(awk -v s="$start" -v b="$bar" -v i="$b" 'BEGIN { o = s - i * b; printf "%.6f", o < 0 ? 0 : o }')"
    mkdir -p "$dir/bar$b"
    render_note "$kind" "$offset" "$len" "$midi" "$vol" "$dir/bar$b/n$((i++)).wav"
  done
  local bars=()
  for b in "$dir"/bar*; do
    local n="${b##*/bar}" inputs=()
    for f in "$b"/*.wav; do inputs+=("$f"); done
    mix "$dir/mix$n.wav" "${inputs[@]}"
    sox "$dir/mix$n.wav" "$dir/placed$n.wav" pad "$(awk -v n="$n" -v b="$bar" 'BEGIN { printf "%.6f", n * b }')"
    bars+=("$dir/placed$n.wav")
  done
  mix "$dir/dry.wav" "${bars[@]}"
  sox "$dir/dry.wav" "$dir/wet.wav" pad 0 3 "$@"
  sox "$dir/wet.wav" "$dir/head.wav" trim 0 "$loop"
  sox "$dir/wet.wav" "$dir/tail.wav" trim "$loop"
  mix "$dir/folded.wav" "$dir/head.wav" "$dir/tail.wav"
  sox "$dir/folded.wav" -b 16 "$dir/final.wav" gain -n -4
  encode_loop "$dir/final.wav" "$out_mp3"
  score=()
}

# encode_loop WAV MP3: an MP3 that plays back as exactly the samples of WAV
# and joins its own start without a click. The encoder is given the loop's
# last samples before it and its first samples after it, so both edges are
# coded with their true neighbours; those context samples are then added to
# the delay and padding of the file's gapless (LAME) header, so decoders
# that honour the header drop them again.
loop_context=1536
encode_loop() {
  local wav="$1" mp3="$2" ctx="$loop_context"
  sox "$wav" "$work/ctx-before.wav" trim "-${ctx}s"
  sox "$wav" "$work/ctx-after.wav" trim 0 "${ctx}s"
  sox "$work/ctx-before.wav" "$wav" "$work/ctx-after.wav" "$work/ctx-loop.wav"
  lame --quiet --noreplaygain -m j -b 96 --resample 44.1 -q 2 "$work/ctx-loop.wav" "$mp3"
  perl -e '
    my ($file, $extra) = @ARGV;
    open(my $fh, "+<:raw", $file) or die "$file: $!";
    read($fh, my $head, 4096);
    my $frame = index($head, "\xFF");
    my $lame = index($head, "LAME");
    die "$file: no LAME header\n" if $frame < 0 || $lame < 0 || $lame > 400;
    my ($a, $b, $c) = unpack("C3", substr($head, $lame + 21, 3));
    my $delay = ($a << 4) | ($b >> 4);
    my $padding = (($b & 0x0F) << 8) | $c;
    ($delay, $padding) = ($delay + $extra, $padding + $extra);
    die "$file: delay or padding too large for the header\n" if $delay > 4095 || $padding > 4095;
    substr($head, $lame + 21, 3) = pack("C3", $delay >> 4, (($delay & 0x0F) << 4) | ($padding >> 8), $padding & 0xFF);
    my $crc = 0;   # CRC-16 (0x8005, reflected) of the frame up to the header CRC
    for my $byte (unpack("C*", substr($head, $frame, $lame + 34 - $frame))) {
      $crc ^= $byte;
      $crc = ($crc & 1) ? (($crc >> 1) ^ 0xA001) : ($crc >> 1) for 1 .. 8;
    }
    substr($head, $lame + 34, 2) = pack("n", $crc);
    seek($fh, 0, 0);
    print $fh $head;
    close($fh);
  ' "$mp3" "$ctx"
}

# Calm standby music: 75 bpm, Cmaj7 Am7 Fmaj7 G6 twice (25.6 s), soft
# pads, a low root and a slow bell arpeggio.
make_bgm2() {
  local beat=0.8 bar=3.2 chords=("48 52 55 59" "45 52 55 60" "41 52 57 60" "43 50 55 59")
  local arps=("72 76 79 83 84 83 79 76" "69 72 76 79 81 79 76 72" "65 69 72 76 77 76 72 69" "67 71 74 76 79 76 74 71")
  local rep c i t m
  for rep in 0 1; do
    for c in 0 1 2 3; do
      t="$(awk -v r="$rep" -v c="$c" -v b="$bar" 'BEGIN { print (r * 4 + c) * b }')"
      for m in ${chords[$c]}; do note pad "$t" 4.6 "$((m + 12))" 0.05; done
      note bass "$t" 3.6 "$(( ${chords[$c]%% *} - 12 ))" 0.22
      i=0
      for m in ${arps[$c]}; do
        note bell "$(awk -v t="$t" -v i="$i" -v b="$beat" 'BEGIN { print t + i * b / 2 }')" 1.6 "$m" 0.10
        i=$((i + 1))
      done
    done
  done
  render_loop "$out/Bgm_2.mp3" 25.6 "$bar" reverb 60 50 90 100 20
}

# Light "working" music: 120 bpm, Fmaj7 G6 Em7 Am7 three times (24 s),
# a bright sixteenth-note arpeggio over soft pads and a ticking pulse.
make_bgm3() {
  local bar=2 chords=("53 57 60 64" "55 59 62 64" "52 55 59 62" "57 60 64 67")
  local arps=("77 81 84 88" "79 83 86 88" "76 79 83 86" "81 84 88 91")
  local rep c t m k step arp
  for rep in 0 1 2; do
    for c in 0 1 2 3; do
      t=$(( (rep * 4 + c) * bar ))
      for m in ${chords[$c]}; do note pad "$t" 3.0 "$m" 0.035; done
      note bass "$t" 0.9 "$(( ${chords[$c]%% *} - 12 ))" 0.22
      note bass "$t.75" 0.3 "$(( ${chords[$c]%% *} - 12 ))" 0.12
      note bass "$((t + 1))" 0.9 "$(( ${chords[$c]%% *} - 12 ))" 0.18
      read -r -a arp <<<"${arps[$c]}"
      for step in $(seq 0 15); do
        # up and down the chord, with an octave leap on the second half's beats
        k=$(( step % 8 < 4 ? step % 4 : 3 - step % 4 ))
        m=$(( arp[k] + (step >= 8 && step % 4 == 0 ? 12 : 0) ))
        note bell "$(awk -v t="$t" -v s="$step" 'BEGIN { print t + s * 0.125 }')" 0.5 "$m" 0.055
      done
      for step in 0 1 2 3 4 5 6 7; do
        note tick "$(awk -v t="$t" -v s="$step" 'BEGIN { print t + s * 0.25 }')" 0.04 0 "$( ((step % 2)) && echo 0.05 || echo 0.025)"
      done
    done
  done
  render_loop "$out/Bgm_3.mp3" 24 "$bar" reverb 40 50 70 100 10
}

make_music() {
  mkdir -p "$out"
  make_bgm2
  make_bgm3
  echo "music made"
}

# ---------------------------------------------------------------- effects

# effect OUT.mp3 PART...: mixes 44.1 kHz mono parts and encodes.
effect() {
  local mp3="$1"; shift
  mix "$work/effect-mix.wav" "$@"
  sox "$work/effect-mix.wav" -b 16 "$work/effect.wav" gain -n -3
  lame --quiet --noreplaygain -m m -b 64 --resample 44.1 -q 2 "$work/effect.wav" "$mp3"
}

# part OUT SOX_SYNTH_ARGS...: one mono piece of an effect.
part() {
  local wav="$1"; shift
  sox -n -r "$rate" -c 1 -b 32 -e floating-point "$wav" "$@"
}

# beep OUT START FREQ LENGTH: a soft sine beep starting at START seconds.
beep() {
  part "$1" synth "$4" sine "$3" sine "$(awk -v f="$3" 'BEGIN { print f * 2 }')" remix 1v0.9,2v0.1 \
    fade q 0.006 "$4" 0.07 pad "$2"
}

make_effects() {
  mkdir -p "$out"
  local w="$work/fx" i
  rm -rf "$w"; mkdir -p "$w"

  # A soft, short tick: a damped 1.6 kHz tone over a 900 Hz body, 60 ms.
  part "$w/c1.wav" synth 0.06 sine 1600 fade l 0.001 0.06 0.059 vol 0.6
  part "$w/c2.wav" synth 0.06 sine 900 fade l 0.002 0.06 0.058 vol 0.5
  part "$w/c3.wav" synth 0.008 pinknoise highpass 2000 fade l 0.0005 0.008 0.007 vol 0.4
  effect "$out/ButtonClick.mp3" "$w/c1.wav" "$w/c2.wav" "$w/c3.wav"

  # A camera shutter: the curtain's two quick clacks with a low thump.
  part "$w/s1.wav" synth 0.05 whitenoise bandpass 2500 1.5q fade l 0.001 0.05 0.049
  part "$w/s2.wav" synth 0.04 sine 160 fade l 0.001 0.04 0.039 vol 0.8
  part "$w/s3.wav" synth 0.07 whitenoise bandpass 3800 1.2q fade l 0.001 0.07 0.069 vol 0.9 pad 0.1
  part "$w/s4.wav" synth 0.03 sine 220 fade l 0.001 0.03 0.029 vol 0.6 pad 0.1
  effect "$out/camera-shutter.mp3" "$w/s1.wav" "$w/s2.wav" "$w/s3.wav" "$w/s4.wav"

  # Short countdown: three beeps a second apart, the last one higher.
  beep "$w/b0.wav" 0 880 0.14
  beep "$w/b1.wav" 1 880 0.14
  beep "$w/b2.wav" 2 1318.51 0.3
  effect "$out/countdown.mp3" "$w/b0.wav" "$w/b1.wav" "$w/b2.wav"

  # Five-second countdown: five beeps a second apart, the last one higher.
  local fives=()
  for i in 0 1 2 3; do
    beep "$w/f$i.wav" "$i" 880 0.14
    fives+=("$w/f$i.wav")
  done
  beep "$w/f4.wav" 4 1318.51 0.3
  effect "$out/countdown_5s.mp3" "${fives[@]}" "$w/f4.wav"

  # A gentle two-note chime (A5 then E6) with bell-like partials.
  part "$w/n1.wav" synth 1.4 sine 880 sine 2428.8 remix 1v0.85,2v0.15 fade l 0.003 1.4 1.39 vol 0.8
  part "$w/n2.wav" synth 1.6 sine 1318.51 sine 3639.1 remix 1v0.85,2v0.15 fade l 0.003 1.6 1.59 vol 0.7 pad 0.18
  mix "$w/n12.wav" "$w/n1.wav" "$w/n2.wav"
  sox "$w/n12.wav" "$w/n.wav" pad 0 0.4 reverb 30 50 40
  effect "$out/Notification.mp3" "$w/n.wav"

  echo "effects made"
}

# ---------------------------------------------------------------- checks

check_sounds() {
  local lang prompt fail=0 files=()
  for lang in "${languages[@]}"; do
    for prompt in "${prompts[@]}"; do
      files+=("$out/voice/$lang/$prompt.mp3")
      check_media "$out/voice/$lang/$prompt.mp3" 0.2 12 || fail=1
    done
  done
  check_media "$out/Bgm_2.mp3" 20 40 || fail=1
  check_media "$out/Bgm_3.mp3" 20 40 || fail=1
  check_media "$out/ButtonClick.mp3" 0.02 0.15 || fail=1
  check_media "$out/camera-shutter.mp3" 0.1 1 || fail=1
  check_media "$out/countdown.mp3" 1.5 4.5 || fail=1
  check_media "$out/countdown_5s.mp3" 4 5.5 || fail=1
  check_media "$out/Notification.mp3" 0.5 3 || fail=1
  size_table "$out"/*.mp3 | sed 's/^/  /'
  printf 'voice prompts: '
  size_table "${files[@]}" | tail -1
  du -sh "$out" | awk '{ print "sound folder total: " $1 }'
  ((fail == 0)) || { echo "sound check failed" >&2; exit 1; }
  echo "all sounds decode"
}

parts=("$@")
((${#parts[@]})) || parts=(voices music effects)
for p in "${parts[@]}"; do
  case "$p" in
    voices) make_voices ;;
    music) make_music ;;
    effects) make_effects ;;
    *) echo "usage: $0 [voices|music|effects]..." >&2; exit 2 ;;
  esac
done
check_sounds
