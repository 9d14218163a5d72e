# A tree with links to a directory outside it, as Wine shows Unix links.
mkdir -p outside tree/sub
echo keep > outside/keep.txt
ln -s ../outside tree/link
ln -s ../../outside tree/sub/deeper
ln -s outside top
mkdir walk
echo x > walk/here.txt
ln -s ../outside walk/away
