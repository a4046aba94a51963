#!/bin/bash
# A reader's browser for a root without one: bash and its /dev/tcp only.
# Started like the desktop's opener with the redirect page (a path or a
# file:// address), it follows the page to the course, answers Yes to the
# disclaimer (or OK to an error), keeps the contents page in
# $HOME/contents.html and closes the course, writing what it did to
# $HOME/browser.log. It returns at once, as
# an opener does, and does its work in the background.
page="${1#file://}"
log="$HOME/browser.log"

request() { # METHOD HOST:PORT PATH -> the response, head and body
  exec 3<>"/dev/tcp/${2%:*}/${2##*:}" || return 1
  printf '%s %s HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' \
    "$1" "$3" "$2" "$2" >&3
  cat <&3
  exec 3<&-
}

browse() {
  local address server base
  address="$(grep -o 'http://127\.[0-9.]*:[0-9]*/[^"'"'"' >]*' "$page" | head -n 1)"
  [ -n "$address" ] || { echo "no course address in $page" >> "$log"; return; }
  echo "address found" >> "$log"
  # The package's own address in 127.0.0.0/8 and its port.
  server="${address#http://}"
  server="${server%%/*}"
  base="/${address#http://$server/}"
  base="${base%/*}/"
  request GET "$server" "$base" > "$HOME/first.html"
  echo "first page: $(head -n 1 "$HOME/first.html")" >> "$log"
  # An error before the course: the reader reads it and presses OK.
  if grep -q -- '-/ok' "$HOME/first.html"; then
    request POST "$server" "${base}-/ok" > "$HOME/ok.html"
    echo "error read: $(head -n 1 "$HOME/ok.html")" >> "$log"
    return
  fi
  request POST "$server" "${base}-/accept" > "$HOME/accept.html"
  echo "accepted: $(head -n 1 "$HOME/accept.html")" >> "$log"
  sleep 1
  request GET "$server" "${base}PackageIndex2.html" > "$HOME/contents.html"
  echo "contents: $(head -n 1 "$HOME/contents.html")" >> "$log"
  request POST "$server" "${base}-/close" > "$HOME/close.html"
  echo "closed: $(head -n 1 "$HOME/close.html")" >> "$log"
}

browse < /dev/null > /dev/null 2>&1 &
exit 0
