#!/usr/bin/env bash
# Pictures of the looks, drawn by the plug-in in ffhost:
#   styles.png      the default text under every style
#   materials.png   every material on the face (style Chrome Studio)
#   motion.png      a strip of eight frames over one cycle of each motion preset
#   beatlock.png    Spin Y locked to the beat: bar 3 at 0.25, bar 7 at 0.25 and 0.75
# The first two of the beat-lock frames must be identical and the third not;
# the script says so on its last line.
# usage: tools/sheets/looksheets.sh BUILD_DIR [OUT_DIR] [WxH]
set -euo pipefail

build=${1:?usage: looksheets.sh BUILD_DIR [OUT_DIR] [WxH]}
out=${2:-$build/looksheets}
size=${3:-320x180}
host=$build/bin/ffhost
plugin=$build/plugins/DravikOlvane.so
sheet=$build/tools/sheets/contactsheet
work=$out/frames
mkdir -p "$work"

# Several hosts at once; each run has its own context.
parallel=${LOOKSHEETS_JOBS:-6}
spawn() {
  while (( $(jobs -rp | wc -l) >= parallel )); do wait -n; done
  "$@" &
}

# Frames are paced in real time so the text job and the HDR loads finish
# before the picture is taken.
render() {  # OUT.png FRAMES ARGS...
  local file=$1 frames=$2
  shift 2
  "$host" "$plugin" --size "$size" --realtime --fps 30 --frames "$frames" \
    --set "Shape Source=Text" --set Motion=0 "$@" --out "$file" >/dev/null
}

style_names=()
while IFS= read -r name; do style_names+=("$name"); done < <(
  sed -n 's/^DVK_STYLE("\([^"]*\)".*/\1/p' "$(dirname "$0")/../../plugin/Looks.def")
material_names=()
while IFS= read -r name; do material_names+=("$name"); done < <(
  sed -n 's/^DVK_MATERIAL("\([^"]*\)".*/\1/p' "$(dirname "$0")/../../plugin/Looks.def")

args=()
for i in "${!style_names[@]}"; do
  spawn render "$work/style_$i.png" 90 --set "Style=$i"
  args+=("$i ${style_names[$i]}" "$work/style_$i.png")
done
wait
"$sheet" "$out/styles.png" 4 "${args[@]}"

args=()
for i in "${!material_names[@]}"; do
  spawn render "$work/material_$i.png" 30 --set "Face Material=$((i + 1))"
  args+=("$i ${material_names[$i]}" "$work/material_$i.png")
done
wait
"$sheet" "$out/materials.png" 5 "${args[@]}"

# Motion: Speed 0.7 gives a cycle of 16 * 2^-3.5 = 1.414 s. Restart at frame
# 31 (after the mesh is ready); then every 5th frame at 30 fps covers the
# cycle in eight steps of 0.167 s.
motions=("Static" "Sway XY" "Spin Y" "Spin X" "Swing" "Float" "Tumble" "Pulse" "Flip" "Coin Spin"
         "Wobble" "Orbit Camera" "Fly In" "Fly Through" "Shake" "Pendulum")
args=()
for m in "${!motions[@]}"; do
  spawn "$host" "$plugin" --size "$size" --realtime --fps 30 --frames 70 --set "Shape Source=Text" \
    --set "Motion=$m" --set Speed=0.7 --at 31 Restart=1 --every 5 --out "$work/motion_$m.png" >/dev/null
  for f in 35 40 45 50 55 60 65 70; do
    args+=("${motions[$m]} t=$(( (f - 31) * 1000 / 30 ))ms" "$work/motion_${m}_$(printf %04d $f).png")
  done
done
wait
"$sheet" "$out/motion.png" 8 "${args[@]}"

# Beat lock: 120 bpm, a bar is 2 s; at 8 fps frame f shows time (f - 1) / 8.
# Bar 3 at 0.25: 6.5 s, frame 53; bar 7 at 0.25: 14.5 s, frame 117; at 0.75: frame 125.
"$host" "$plugin" --size "$size" --realtime --fps 8 --bpm 120 --frames 125 --set "Shape Source=Text" \
  --set Motion=2 --set "Sync BPM=1" --set Speed=0.5 --every 1 --out "$work/beat.png" >/dev/null
"$sheet" "$out/beatlock.png" 3 "bar 3 at 0.25" "$work/beat_0053.png" "bar 7 at 0.25" "$work/beat_0117.png" \
  "bar 7 at 0.75" "$work/beat_0125.png"
same=no
differs=no
cmp -s "$work/beat_0053.png" "$work/beat_0117.png" && same=yes
cmp -s "$work/beat_0117.png" "$work/beat_0125.png" || differs=yes
echo "looksheets: pictures in $out; beat lock: bars 3 and 7 identical: $same, 0.75 differs: $differs"
