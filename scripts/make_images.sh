#!/usr/bin/env bash
# Regenerates the program's icons and images in image/ from drawing commands, and the
# installed application icon in the usual sizes from the window icon.
# Every image is drawn here from scratch with ImageMagick (no source artwork).
#
#   bash scripts/make_images.sh [IMAGE_DIR [ICON_DIR]]
#       defaults: <repo>/image/ and <repo>/packaging/icons/ (hicolor/<N>x<N>/apps/)
#
# Needs ImageMagick 6 (the `imagemagick` Debian package), DejaVu fonts
# (`fonts-dejavu-core`) and awk. Set CONVERT to pick a specific binary.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../image}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
icons="${2:-$here/../packaging/icons}"
mkdir -p "$icons"
icons="$(cd "$icons" && pwd)"

CONVERT="${CONVERT:-/usr/bin/convert}"
[ -x "$CONVERT" ] || CONVERT="$(command -v convert)"
FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$FONT_BOLD" ] || { echo "missing font $FONT_BOLD (install fonts-dejavu-core)" >&2; exit 1; }

# Reproducible output: no timestamps or other metadata in the PNGs.
PNGOPTS=(-strip -define 'png:exclude-chunk=date,time')

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# ---------------------------------------------------------------------------
# ostrellogo.png - 256x256 window icon: a toothed ring (a gear-shaped "O")
# with an orange hub, on a rounded blue square. Drawn at 4x, then reduced.
# ---------------------------------------------------------------------------
S=4                                   # supersampling factor
gear_points() {  # cx cy (big canvas) r_root r_tip (small px) teeth scale -> "x,y ..."
    awk -v cx="$1" -v cy="$2" -v rr="$3" -v rt="$4" -v n="$5" -v s="$6" 'BEGIN {
        pi = atan2(0, -1); p = 2 * pi / n
        for (i = 0; i < n; i++) {
            a = i * p - pi / 2
            # per tooth: root, tip, tip, root, then the middle of the gap
            split("-0.27 -0.17 0.17 0.27 0.5", f, " ")
            split("r t t r r", k, " ")
            for (j = 1; j <= 5; j++) {
                r = (k[j] == "t") ? rt : rr
                t = a + f[j] * p
                printf "%.2f,%.2f ", cx + r * s * cos(t), cy + r * s * sin(t)
            }
        }
    }'
}
L=$((256 * S))                        # centre of the big canvas: 511.5 (pixel centres)
# a rounded square filled with a smooth top-to-bottom blue gradient
"$CONVERT" -size ${L}x${L} gradient:'#2e6dad'-'#163c66' \
    \( -size ${L}x${L} xc:black -fill white \
       -draw "roundrectangle 24,24 999,999 200,200" \) \
    -alpha off -compose CopyOpacity -composite "$tmp/logo_bg2.png"
"$CONVERT" "$tmp/logo_bg2.png" \
    -fill white -stroke none -draw "polygon $(gear_points 511.5 511.5 86 106 10 $S)" \
    -fill '#22558a' -draw "circle 511.5,511.5 511.5,$((511-52*S)).5" \
    -fill '#f28c28' -draw "circle 511.5,511.5 511.5,$((511-24*S)).5" \
    -resize 256x256 "${PNGOPTS[@]}" "PNG32:$out/ostrellogo.png"

# ---------------------------------------------------------------------------
# open.png - 64x64 "Open File": an amber folder with a sheet sticking out.
# ---------------------------------------------------------------------------
# MVG settings such as round caps/joins only last for one -draw string, so each
# stroked primitive carries them. (Round joins also avoid a miter artefact that
# makes ImageMagick 6 close open polylines and paths.)
RND="stroke-linecap round stroke-linejoin round"

"$CONVERT" -size 256x256 xc:none \
    -stroke '#7a5410' -strokewidth 7 \
    -fill '#d49a2a' -draw "$RND path 'M 20,52 L 92,52 L 112,74 L 232,74 L 232,212 L 20,212 Z'" \
    -stroke '#4a4a4a' -strokewidth 6 \
    -fill white -draw "$RND path 'M 62,24 L 170,24 L 198,52 L 198,150 L 62,150 Z'" \
    -fill '#d8d8d8' -draw "$RND path 'M 170,24 L 170,52 L 198,52 Z'" \
    -stroke '#6d8fb8' -strokewidth 9 \
    -draw "$RND line 84,66 150,66" -draw "$RND line 84,90 176,90" -draw "$RND line 84,114 176,114" \
    -stroke '#7a5410' -strokewidth 7 \
    -fill '#f5c453' -draw "$RND path 'M 20,212 L 46,110 L 246,110 L 224,212 Z'" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/open.png"

# ---------------------------------------------------------------------------
# mouseIcon.png - 64x64 "Mouse Click" mode: a trace, a vertical cursor line
# with a marker where it meets the trace, and a small readout box.
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none -fill none \
    -stroke '#2a7ab8' -strokewidth 12 \
    -draw "$RND path 'M 16,200 C 60,200 68,132 100,132 C 132,132 146,196 184,196 C 214,196 226,170 240,156'" \
    -stroke '#222222' -strokewidth 10 -draw "$RND line 100,16 100,240" \
    -stroke white -strokewidth 5 -fill '#e2501f' -draw "circle 100,132 100,114" \
    -stroke '#222222' -strokewidth 7 -fill '#fff8d8' \
    -draw "roundrectangle 128,18 244,90 10,10" \
    -stroke '#555555' -strokewidth 9 -draw "$RND line 148,42 222,42" -draw "$RND line 148,66 200,66" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/mouseIcon.png"

# ---------------------------------------------------------------------------
# shiftcurve.png - 64x64 "Shift Curve": axes, and dots climbing steeply, holding
# level, then climbing again, from blue (light throttle) to red (full throttle).
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none -fill none \
    -stroke '#333333' -strokewidth 12 -draw "$RND polyline 24,16 24,232 240,232" \
    -stroke none \
    -fill '#4662d7' -draw "circle 56,196 56,180" -draw "circle 80,140 80,124" \
    -fill '#1ae4b6' -draw "circle 104,96 104,80" -draw "circle 140,88 140,72" \
    -fill '#faba39' -draw "circle 176,88 176,72" \
    -fill '#c2280f' -draw "circle 208,60 208,44" -draw "circle 232,30 232,14" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/shiftcurve.png"

# ---------------------------------------------------------------------------
# launches.png - 64x64 "Launches": a speed curve rising from standstill over a
# light band, the band's shifting part darker, and a start flag at its foot.
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none \
    -stroke none -fill '#ffd58a' -draw "rectangle 56,24 236,236" \
    -fill '#ffb040' -draw "rectangle 104,24 180,236" \
    -fill none -stroke '#d22020' -strokewidth 14 \
    -draw "$RND path 'M 16,216 L 56,216 C 96,216 120,150 150,110 C 176,76 204,52 244,40'" \
    -stroke '#222222' -strokewidth 9 -draw "$RND line 56,236 56,36" \
    -stroke none -fill '#222222' -draw "polygon 60,36 112,52 60,70" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/launches.png"

# ---------------------------------------------------------------------------
# compare.png - 64x64 "Compare with": two runs of the same pull-away, one solid and
# one dashed a little later, over a time axis.
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none -fill none \
    -stroke '#333333' -strokewidth 12 -draw "$RND polyline 20,20 20,236 240,236" \
    -stroke '#d22020' -strokewidth 16 \
    -draw "$RND path 'M 36,200 C 80,200 96,120 130,90 C 160,64 196,56 236,52'" \
    -stroke '#1f4e9a' -strokewidth 16 \
    -draw "stroke-dasharray 30 22 path 'M 36,216 C 110,216 126,150 160,120 C 186,98 210,92 240,90'" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/compare.png"

# ---------------------------------------------------------------------------
# mouse.png - 64x64 cursor, shown at 20x20 with the hot spot at the centre:
# a long vertical line crossed by a short tick, dark with a white outline.
# Drawn at 4x; 127.5 is the exact middle of the 256 canvas. Widths are chosen
# for the 20x20 size: dark ~2 px on the 10/10 pixel boundary, white ~1 px.
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none -fill none \
    -stroke white -strokewidth 50 \
    -draw "$RND line 127.5,30 127.5,225" -draw "$RND line 75,127.5 180,127.5" \
    -stroke '#1a1a1a' -strokewidth 24 \
    -draw "$RND line 127.5,30 127.5,225" -draw "$RND line 75,127.5 180,127.5" \
    -resize 64x64 "${PNGOPTS[@]}" "PNG32:$out/mouse.png"

# ---------------------------------------------------------------------------
# cross.png - 32x32 tab close button: a dark grey X.
# ---------------------------------------------------------------------------
"$CONVERT" -size 256x256 xc:none -fill none \
    -stroke '#4d4d4d' -strokewidth 26 \
    -draw "$RND line 76,76 179,179" -draw "$RND line 179,76 76,179" \
    -resize 32x32 "${PNGOPTS[@]}" "PNG32:$out/cross.png"

# ---------------------------------------------------------------------------
# waterimg.png - 800x400 watermark behind the chart: two pulleys joined by a
# belt above the word "Ostrel". Everything is drawn opaque in one layer and
# then faded as a whole, so overlaps never come out darker (max alpha ~36).
# ---------------------------------------------------------------------------
# Big pulley (X1,Y,R1) and small pulley (X2,Y,R2); the pair is centred on x=400.
X1=270 X2=580 Y=150 R1=104 R2=56
# Outer tangent points of the belt: the unit normal n = (cos phi, +-sin phi)
# with cos phi = (R1-R2)/d touches both circles.
read -r ax1 ay1 ax2 ay2 bx1 by1 bx2 by2 < <(awk -v x1=$X1 -v x2=$X2 -v y=$Y -v r1=$R1 -v r2=$R2 'BEGIN {
    phi = atan2(sqrt((x2 - x1)^2 - (r1 - r2)^2), r1 - r2)   # acos((r1-r2)/d)
    c = cos(phi); s = sin(phi)
    printf "%.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n",
        x1 + r1 * c, y - r1 * s, x2 + r2 * c, y - r2 * s,
        x1 + r1 * c, y + r1 * s, x2 + r2 * c, y + r2 * s
}')
circ() { echo "circle $1,$Y $1,$((Y - $2))"; }   # centre-x radius
"$CONVERT" -size 800x400 xc:none -fill none -stroke '#6e6e6e' \
    -strokewidth 12 -draw "$(circ $X1 $R1)" -draw "$(circ $X2 $R2)" \
    -draw "line $ax1,$ay1 $ax2,$ay2" -draw "line $bx1,$by1 $bx2,$by2" \
    -strokewidth 5 -draw "$(circ $X1 $((R1 - 26)))" -draw "$(circ $X2 $((R2 - 22)))" \
    -strokewidth 8 -draw "$(circ $X1 22)" -draw "$(circ $X2 14)" \
    -strokewidth 6 \
    -draw "line $X1,$((Y - 22)) $X1,$((Y - R1 + 26))" -draw "line $X1,$((Y + 22)) $X1,$((Y + R1 - 26))" \
    -draw "line $((X1 - 22)),$Y $((X1 - R1 + 26)),$Y" -draw "line $((X1 + 22)),$Y $((X1 + R1 - 26)),$Y" \
    -stroke none -fill '#6e6e6e' -font "$FONT_BOLD" -pointsize 104 -kerning 4 \
    -gravity south -annotate +0+14 'Ostrel' \
    -channel A -evaluate multiply 0.14 +channel \
    "${PNGOPTS[@]}" "PNG32:$out/waterimg.png"

# ---------------------------------------------------------------------------
# The application icon for desktops, cvt-log-viewer.png in the hicolor theme's
# fixed sizes, reduced from the 256x256 window icon.
# ---------------------------------------------------------------------------
for n in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/hicolor/${n}x${n}/apps"
    "$CONVERT" "$out/ostrellogo.png" -filter Lanczos -resize ${n}x${n} "${PNGOPTS[@]}" \
        "PNG32:$icons/hicolor/${n}x${n}/apps/cvt-log-viewer.png"
done

# The same icon for Windows: one .ico holding the sizes Explorer, the Start menu and the
# taskbar pick from, the largest stored as PNG as Windows does since Vista.
mkdir -p "$icons/windows"
"$CONVERT" $(for n in 16 24 32 48 64 128 256; do echo "$icons/hicolor/${n}x${n}/apps/cvt-log-viewer.png"; done) \
    "$icons/windows/cvt-log-viewer.ico"

ls -l "$out"
ls -l "$icons"/hicolor/*/apps/cvt-log-viewer.png "$icons/windows/cvt-log-viewer.ico"
