# Draws the bench table (CSV: name,ours,peer,ratio,peak) as an SVG bar chart: per row a
# bar for ours and one for the peer, both scaled to the larger of the two, with the ratio.
BEGIN { FS = ","; rows = 0 }
NR > 1 {
    ours = $2; peer = $3
    gsub(/[^0-9.]/, "", ours); gsub(/[^0-9.]/, "", peer)
    if (ours == "" || peer == "") next
    rows++; name[rows] = $1; o[rows] = ours + 0; p[rows] = peer + 0
    shownO[rows] = $2; shownP[rows] = $3; r[rows] = $4
}
END {
    left = 330; width = 420; rowh = 44
    h = 40 + rows * rowh
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" " \
           "font-family=\"sans-serif\" font-size=\"12\">\n", left + width + 120, h
    print "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>"
    printf "<text x=\"10\" y=\"20\" font-size=\"14\">ours (blue) against the peer (grey), " \
           "ratio = ours / peer, lower is better</text>\n"
    for (i = 1; i <= rows; i++) {
        y = 34 + (i - 1) * rowh
        top = o[i] > p[i] ? o[i] : p[i]
        if (top <= 0) top = 1
        printf "<text x=\"10\" y=\"%d\">%s</text>\n", y + 17, name[i]
        printf "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"14\" fill=\"#3a6fd8\"/>\n",
               left, y + 2, width * o[i] / top
        printf "<text x=\"%.1f\" y=\"%d\">%s</text>\n", left + width * o[i] / top + 4, y + 13, shownO[i]
        printf "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"14\" fill=\"#9a9a9a\"/>\n",
               left, y + 19, width * p[i] / top
        printf "<text x=\"%.1f\" y=\"%d\">%s (%s)</text>\n", left + width * p[i] / top + 4, y + 30,
               shownP[i], r[i]
    }
    print "</svg>"
}
