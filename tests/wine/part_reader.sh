#!/bin/bash
# A reader's browser that opens every part: like the launcher tests'
# stand-in (bash and /dev/tcp only), it follows the redirect page to the
# course and answers Yes to the terms; then it reads the contents page,
# asks for every page it links to, and closes the course. Each answer's
# status line goes to $HOME/parts.log as "LINK<TAB>STATUS", its body to
# $HOME/part-N.html; "closed:" ends the log.
page="${1#file://}"
log="$HOME/parts.log"

request() { # METHOD HOST:PORT PATH -> the response, head and body
  exec 3<>"/dev/tcp/${2%:*}/${2##*:}" || return 1
  printf '%s %s HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' \
    "$1" "$3" "$2" "$2" >&3
  cat <&3
  exec 3<&-
}

browse() {
  local address server base link n=0
  address="$(grep -o 'http://127\.[0-9.]*:[0-9]*/[^"'"'"' >]*' "$page" | head -n 1)"
  [ -n "$address" ] || { echo "no course address in $page" >> "$log"; return; }
  # The package's own address in 127.0.0.0/8 and its port.
  server="${address#http://}"
  server="${server%%/*}"
  base="/${address#http://$server/}"
  base="${base%/*}/"
  request GET "$server" "$base" > /dev/null
  request POST "$server" "${base}-/accept" > /dev/null
  request GET "$server" "${base}PackageIndex2.html" > "$HOME/contents.html"
  # The links of the list of parts, as a browser sends them: a space as %20.
  grep -o "<a href='[^']*' style='color:#0000ff'>" "$HOME/contents.html" |
    sed "s/^<a href='//; s/' style=.*//" > "$HOME/links.txt"
  while IFS= read -r link; do
    n=$((n + 1))
    request GET "$server" "${base}${link// /%20}" > "$HOME/part-$n.html"
    printf '%s\t%s\n' "$link" "$(head -n 1 "$HOME/part-$n.html" | tr -d '\r')" >> "$log"
  done < "$HOME/links.txt"
  request POST "$server" "${base}-/close" > /dev/null
  echo "closed:" >> "$log"
}

browse < /dev/null > /dev/null 2>&1 &
exit 0
