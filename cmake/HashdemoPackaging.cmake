# `make package`: a Debian package of everything `cmake --install` puts in
# place. Its dependencies are read from the binaries by dpkg-shlibdeps;
# only the platform plugins are named by hand, since nothing links them but
# the window cannot open without them.
set(HASHDEMO_PACKAGE_MAINTAINER "Demonstrating Hash developers <hashdemo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hashdemo)
set(CPACK_PACKAGE_VENDOR "Demonstrating Hash developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare 32-bit string hash functions on your own words")
# Debian wants the long description wrapped; an empty line parts paragraphs.
# Its list of the functions is the registry's (tests/hash/tst_hash_docs).
set(CPACK_PACKAGE_DESCRIPTION
    "Demonstrating Hash runs nine non-cryptographic 32-bit string hash
functions (Additive, Rotating, One-at-a-Time, Bernstein, SDBM,
Shift-add-XOR, Fowler-Noll-Vo, Murmur and Orvane, Qt's built-in hash) over
a word file and shows the statistics of the hash values, their collisions
and the time each function takes.

The batch tool hashdemo-cli prints the same figures as text, JSON or CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HASHDEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)

include(CPack)
