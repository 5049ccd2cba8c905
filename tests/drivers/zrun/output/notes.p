{$note hi}
{$u xhello}
{$info 'm'}
begin
end.
