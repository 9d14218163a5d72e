@echo off
rem Each drive keeps its own directory; a drive letter alone changes to it.
set here=%CD%
cd /d C:\windows
cd /d %here%
echo on Z: [%CD%]
dir /b C:system32\kernel32.dll
echo [%=C:%]
cd C:
C:
echo on C: [%CD%]
z:
echo back on Z: [%CD%]
"%PROBE%" env =C:
"%QORSH%" /c cd C:
Q:
echo no Q: %errorlevel%
