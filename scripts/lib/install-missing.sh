# Sourced by the install scripts: install_missing PACKAGE... asks apt-get (through sudo when not root) for the
# Debian packages that are not installed yet, and does nothing when every one is there.
install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi

    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    # Another build on the same machine may be installing too: wait for the lock rather than give up.
    local apt_options=(-o DPkg::Lock::Timeout=1800)
    $sudo apt-get "${apt_options[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
}
