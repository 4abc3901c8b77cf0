# vorn_missing(WHAT PACKAGE): stops the configure, naming the Debian package that has WHAT and the
# script that installs every package. Needs no language, so that it works before project().
function(vorn_missing what package)
  message(FATAL_ERROR "${what} not found: install the Debian package ${package} "
                      "(./setup.sh installs every package the build and the tests need)")
endfunction()
