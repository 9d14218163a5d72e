@echo off
rem Dates far from 1970 through the system's own conversions.
echo x> old.txt
echo x> late.txt
"%PROBE%" time old.txt 1950
"%PROBE%" time late.txt 2250
for /f "tokens=1" %%d in ('dir old.txt late.txt ^| find ".txt"') do echo %%d
md since
xcopy /D:01-01-1601 old.txt since > nul
echo from 1601 %errorlevel%
if exist since\old.txt echo copied
md after
xcopy /D:12-31-9999 late.txt after > nul
if not exist after\late.txt echo none newer
xcopy /D:02-30-2024 late.txt after > nul
echo no such day %errorlevel%
