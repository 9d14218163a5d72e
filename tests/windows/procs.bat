@echo off
"%QORSH%" /c exit 3
echo child exit %errorlevel%
"%QORSH%" /c exit 300
echo big exit %errorlevel%
"%QORSH%" /c echo from the child | find "child"
echo find says %errorlevel%
echo piped in| "%QORSH%" /c find "piped"
"%QORSH%" /c "echo a & echo b" > out.txt
type out.txt
"%QORSH%" /c echo to stderr 1>&2 2> err.txt
type err.txt
nosuchprogram
echo not found %errorlevel%
"%QORSH%" /c exit -1
echo minus one %errorlevel%
"%QORSH%" /c exit 256
echo wrapped %errorlevel%
