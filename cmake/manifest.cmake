# Where an install under a prefix (below DESTDIR) keeps the list of what it wrote, which the
# uninstall of that prefix reads: one file per DESTDIR and prefix in a folder of the build
# tree, named by a hash of the two, so that installs under several prefixes each keep theirs.
function(crtcard_manifest_path result manifests destdir prefix)
  cmake_path(SET where NORMALIZE "${destdir}${prefix}")
  string(REGEX REPLACE "(.)/$" "\\1" where "${where}")
  string(SHA1 name "${where}")
  set(${result} "${manifests}/${name}.txt" PARENT_SCOPE)
endfunction()
