# The Debian package, included from tests/CMakeLists.txt in the plain build
# (the package builds with its own flags, so the sanitizer build need not
# repeat it): package_build builds it with dpkg-buildpackage, fails on
# lintian errors and unpacks it; package_test then runs what it installs.
set(QUORLEX_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
add_test(NAME package_build
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/build-and-unpack.sh" "${PROJECT_SOURCE_DIR}" "${QUORLEX_PACKAGE_DIR}")
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP package TIMEOUT 900 RUN_SERIAL FALSE)

add_executable(package_test "${CMAKE_CURRENT_LIST_DIR}/package_test.cpp")
target_link_libraries(package_test PRIVATE quorlex_test_support GTest::gtest_main)
target_compile_options(package_test PRIVATE -Wall -Wextra)
add_test(NAME package_test COMMAND package_test)
set_tests_properties(package_test PROPERTIES FIXTURES_REQUIRED package ENVIRONMENT
    "QUORLEX_PACKAGE_ROOT=${QUORLEX_PACKAGE_DIR}/root;QUORLEX_PACKAGE_DEB=${QUORLEX_PACKAGE_DIR}/quorlex.deb;QUORLEX_CGI=${QUORLEX_PACKAGE_DIR}/root/usr/lib/cgi-bin/quorlex.cgi")
quorlex_directory_test(package_test)

add_test(NAME package_lighttpd_snippet
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/lighttpd-snippet.sh" "${QUORLEX_PACKAGE_DIR}/root"
                 "${CMAKE_CURRENT_BINARY_DIR}/package-lighttpd")
set_tests_properties(package_lighttpd_snippet PROPERTIES FIXTURES_REQUIRED package TIMEOUT 120)
quorlex_directory_test(package_lighttpd_snippet)

add_test(NAME package_apache_snippet
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/apache-snippet.sh" "${QUORLEX_PACKAGE_DIR}/root"
                 "${CMAKE_CURRENT_BINARY_DIR}/package-apache")
set_tests_properties(package_apache_snippet PROPERTIES FIXTURES_REQUIRED package TIMEOUT 120)
quorlex_directory_test(package_apache_snippet)

# Installs the package on this machine (as root only; skipped otherwise),
# serves a search from it and removes and purges it: one at a time.
add_test(NAME package_install_remove
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/install-remove.sh" "${QUORLEX_PACKAGE_DIR}/quorlex.deb"
                 "${CMAKE_CURRENT_BINARY_DIR}/package-install")
set_tests_properties(package_install_remove PROPERTIES FIXTURES_REQUIRED package TIMEOUT 300 RUN_SERIAL TRUE
                     SKIP_RETURN_CODE 77)
quorlex_directory_test(package_install_remove)
