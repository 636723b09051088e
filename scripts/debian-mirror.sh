# Sourced by the scripts that debootstrap a clean root: debian_mirror prints the first Debian
# mirror this machine's apt uses, in either sources format, so that no mirror is named here.
debian_mirror() {
    local uri
    uri="$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' \
        /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1 || true)"
    if [ -z "$uri" ]; then
        uri="$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list \
            2>/dev/null || true)"
    fi
    [ -n "$uri" ] || { echo "no Debian mirror in this machine's apt sources" >&2; return 1; }
    echo "$uri"
}
