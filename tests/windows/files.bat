@echo off
md sub
cd sub
echo line one> a.txt
echo line two>> a.txt
type a.txt
copy a.txt b.txt > nul
ren b.txt c.txt
dir /b
del a.txt
if exist a.txt (echo a still there) else echo a gone
cd ..
echo cwd %CD%
for %%i in (sub\c.txt) do echo full %%~fi
cd sub
echo in %CD%
cd ..
type sub\nosuch.txt
echo errorlevel %errorlevel%
rd /s /q sub
if exist sub echo sub remains
echo %~d0 | find ":" > nul
echo drive letter %errorlevel%
