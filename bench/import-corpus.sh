#!/usr/bin/env bash
# Imports a corpus of pictures of many sizes and kinds with every fit and
# dither and lists the checksum of each output, so that two builds can be
# compared: a change to the decoders or the scaling keeps every byte.
# Usage: import-corpus.sh BLOKARO_CLI CORPUS_DIR [chunk|screen] > sums
#   CORPUS_DIR is made (ImageMagick) when it does not exist yet; keep it to
#   compare builds on the very same files. screen imports --as=screen with
#   every fit and dither, plain and inverted, and sums each run's screens
#   with its --report (which measures the scaled source, so a change to the
#   scaling shows there even where the screen hides it).
set -euo pipefail
cli=$1 corpus=$2 as=${3:-chunk}
export LC_ALL=C
if [[ ! -d $corpus ]]; then
  mkdir -p "$corpus"
  base="$corpus/.base.png"
  convert -seed 7 -size 640x480 plasma:fractal -blur 0x1 "$base"
  sizes=(1x1 3x2 2x3 64x48 256x192 255x191 257x193 300x170 170x300 512x384 640x480 1000x7 7x1000 1999x1501)
  for size in "${sizes[@]}"; do
    convert "$base" -resize "$size!" "$corpus/s$size.rgb.png"
    convert "$base" -resize "$size!" -alpha set -channel A -fx 'i/w' +channel PNG32:"$corpus/s$size.rgba.png"
    convert "$base" -resize "$size!" -interlace PNG PNG64:"$corpus/s$size.rgba16-interlaced.png"
    convert "$base" -resize "$size!" -colors 16 PNG8:"$corpus/s$size.palette.png"
    convert "$base" -resize "$size!" -colorspace Gray -depth 16 "$corpus/s$size.grey16.png"
    convert "$base" -resize "$size!" -monochrome "$corpus/s$size.mono.png"
    convert "$base" -resize "$size!" -quality 85 "$corpus/s$size.baseline.jpg"
    convert "$base" -resize "$size!" -interlace JPEG "$corpus/s$size.progressive.jpg"
    convert "$base" -resize "$size!" -colorspace Gray "$corpus/s$size.grey.jpg"
    convert "$base" -resize "$size!" -colorspace CMYK "$corpus/s$size.cmyk.jpg"
    convert "$base" -resize "$size!" -monochrome -compress None BMP3:"$corpus/s$size.1.bmp"
    convert "$base" -resize "$size!" -colors 16 -compress None BMP3:"$corpus/s$size.4.bmp"
    convert "$base" -resize "$size!" -type Palette -colors 200 -compress None BMP3:"$corpus/s$size.8.bmp"
    convert "$base" -resize "$size!" -type TrueColor -compress None BMP3:"$corpus/s$size.24.bmp"
    convert "$base" -resize "$size!" -alpha set -channel A -fx 'j/h' +channel -type TrueColorAlpha \
      -compress None BMP:"$corpus/s$size.32.bmp"
    convert "$base" -resize "$size!" -colors 64 "$corpus/s$size.still.gif"
  done
  # Larger than the scaling reaches in one target pixel: many rows per target row, bottom-up too.
  convert "$base" -resize '3001x2003!' "$corpus/s3001x2003.rgb.png"
  convert "$base" -resize '3001x2003!' -interlace JPEG "$corpus/s3001x2003.progressive.jpg"
  convert "$base" -resize '3001x2003!' -type TrueColor -compress None BMP3:"$corpus/s3001x2003.24.bmp"
  convert "$base" -resize '3001x2003!' -colors 16 -compress None BMP3:"$corpus/s3001x2003.4.bmp"
  # Animations: frames smaller than the screen, transparency, each disposal.
  for size in 40x30 256x192 300x170 900x700; do
    w=${size%x*} h=${size#*x}
    convert -dispose none \( "$base" -resize "$size!" \) \
      -dispose background \( -size $((w / 3 + 1))x$((h / 4 + 1)) xc:red -fill white -draw 'point 3,3' \
        -transparent white -repage +$((w / 5))+$((h / 6)) \) \
      -dispose previous \( -size $((w / 4 + 1))x$((h / 3 + 1)) xc:blue -repage +$((w / 2))+$((h / 3)) \) \
      -dispose none \( -size 6x6 xc:yellow -repage +$((w - 6))+$((h - 6)) \) \
      -dispose none \( "$base" -resize "$((w / 2 + 1))x$((h / 2 + 1))!" -colors 32 -repage +$((w / 3))+0 \) \
      -loop 0 "$corpus/a$size.animated.gif"
  done
  rm -f "$base"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
screen_sums() {
  local picture=$1 name=$2
  for fit in contain cover stretch; do
    for dither in diffuse none ordered; do
      for invert in "" --invert; do
        if "$cli" import --as=screen --report --fit=$fit --dither=$dither $invert "$picture" "$out/o.scr" \
          >"$out/report" 2>"$out/err"; then
          echo "$(cat "$out/o.scr" "$out/report" | sha256sum | cut -c1-16) $name $fit $dither ${invert:-plain}"
        else
          echo "failed($(tr '\n' ' ' <"$out/err")) $name $fit $dither ${invert:-plain}"
        fi
      done
    done
  done
}
for picture in "$corpus"/*; do
  name=$(basename "$picture")
  if [[ $as == screen ]]; then
    screen_sums "$picture" "$name"
    continue
  fi
  for fit in contain cover stretch; do
    for dither in diffuse none; do
      options=(--fit=$fit)
      [[ $dither == none ]] && options+=(--dither=none)
      if "$cli" import "${options[@]}" "$picture" "$out/o.chk" 2>"$out/err"; then
        echo "$(sha256sum <"$out/o.chk" | cut -c1-16) $name $fit $dither"
      else
        echo "failed($(tr '\n' ' ' <"$out/err")) $name $fit $dither"
      fi
    done
  done
done
