!Line 2 below: title
Time-domain cases on WNA generic rock: psa at 0.2 s, pga, pgv
!Line 4 below: parameter file
../examples/wna-generic-rock.params
!Line 6 below: summary file
gridsynt.sum
!Line 8 below: column file
gridsynt.col
!Line 10 below: label of the column headings, columns 2 to 5 (column 1 is not read)
 wna
!damp, perosc (s; -1 = pgv, 0 = pga, > 0 = psa at that period), amag, r (km)
 0.05  0.2 6.5 20.0
 0.05  0.0 6.5 20.0
 0.05 -1.0 6.5 20.0
