@echo off
setlocal enabledelayedexpansion
set greeting=hello
echo %greeting% world
set /a n=6*7 > nul
echo n=!n!
for %%i in (a b c) do echo item %%i
for /l %%i in (1,1,3) do echo count %%i
call :sub one "two words"
if errorlevel 1 (echo sub ended with %errorlevel%) else echo no
set /a bad=1/0
echo division %errorlevel%
goto :end
:sub
echo sub %1 %~2
exit /b 4
:end
echo done
exit /b 7
